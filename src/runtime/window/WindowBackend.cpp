#include "runtime/window/WindowBackend.h"

#include <algorithm>

#include "runtime/dos/ProgramExit.h"
#include "runtime/dos/StopRequest.h"
#include "runtime/platform/Timers.h"
#include "runtime/window/FramePacing.h"
#include "runtime/window/LostDisplay.h"
#include "runtime/window/MonotonicClock.h"
#include "runtime/window/SdlWindow.h"
#include "runtime/window/WindowInput.h"

namespace rt {
namespace {

// Host events are looked at no more often than this, unless a held key's repeat or a
// recorded frame is due; a show that runs ahead between frames looks about once a frame.
// Each look reads the display connection; at every one of the show's short Delays that
// was a third of the window's cost in the pong game.
constexpr std::uint64_t kPumpIntervalUs = 8000;
// Drawing inside a Delay stops this long before its end.
constexpr std::uint64_t kPresentMarginUs = 150;
// Waiting for a key, the window looks at the stop signals at least this often.
constexpr std::uint64_t kLongestQuietWaitUs = 250'000;

// A signal may end the sleep early; the caller looks at the time and the stop flag again.
void sleepUntilUs(std::uint64_t wakeUs) { platform::sleepUntil(wakeUs); }

}  // namespace

std::unique_ptr<WindowBackend> WindowBackend::open(const WindowOptions& options, std::string& error) {
    auto window = SdlWindow::open(options, error);
    if (!window) return nullptr;
    // Sleeps end when asked, not a timer tick later: Delays stay on time.
    platform::preciseSleeps();
    return std::unique_ptr<WindowBackend>(new WindowBackend(std::move(window)));
}

WindowBackend::WindowBackend(std::unique_ptr<SdlWindow> window)
    : window_(std::move(window)),
      pacing_(std::make_unique<FramePacing>(window_->presenter(), clock_)),
      input_(std::make_unique<WindowInput>(*window_, *pacing_, clock_)) {
    clock_.start();
}

WindowBackend::~WindowBackend() = default;

WindowState WindowBackend::windowState() const { return window_->state(); }
const PresentStats& WindowBackend::stats() const { return pacing_->stats(); }
void WindowBackend::printStats() const { pacing_->printStats(); }

void WindowBackend::setHostCommands(HostCommands* commands) {
    commands_ = commands;
    input_->setCommands(commands);
}

bool WindowBackend::pumpDue(std::uint64_t monoUs) const {
    return monoUs - input_->lastPumpUs() >= kPumpIntervalUs || monoUs >= urgentUs_;
}

void WindowBackend::pump(pc::Pc& pc, std::uint64_t monoUs, bool readDisplay) {
    input_->pump(pc, monoUs, readDisplay);
    urgentUs_ = nextWakeUs(monotonicUs(), false);
}

std::uint64_t WindowBackend::nextWakeUs(std::uint64_t monoUs, bool forFrame) const {
    std::uint64_t wake = UINT64_MAX;
    if (forFrame && pacing_->nextFrameUs() > monoUs) wake = pacing_->nextFrameUs();
    if (const auto repeat = input_->nextRepeatUs()) wake = std::min(wake, *repeat);
    if (commands_ != nullptr) {
        if (const auto due = commands_->nextDueUs()) wake = std::min(wake, clock_.monoOf(*due));
    }
    return wake;
}

std::uint64_t WindowBackend::service(pc::Pc& pc) {
    const std::uint64_t mono = monotonicUs();
    const bool pumpNow = pumpDue(mono);
    const bool presentNow = pacing_->presentDue(mono);
    if (!pumpNow && !presentNow) return clock_.at(mono);
    if (pumpNow) pump(pc, mono);
    if (presentNow) pacing_->present(pc, mono);
    return clock_.nowUs();
}

void WindowBackend::waitUntil(pc::Pc& pc, std::uint64_t deadlineUs) {
    bool frameShown = false;
    for (;;) {
        if (stopRequested()) throw ProgramExit{kExitBreak};
        std::uint64_t mono = monotonicUs();
        if (clock_.showUs(mono) >= deadlineUs) break;
        if (pumpDue(mono)) {
            pump(pc, mono);
            mono = monotonicUs();
            if (clock_.showUs(mono) >= deadlineUs) break;
        }
        const std::uint64_t deadlineMono = clock_.monoOf(deadlineUs);
        // The show cannot draw while it waits: the frame falling due now shows the picture as
        // it stands at the frame's moment. Presentation never makes a Delay longer: it stops in
        // time and goes on in the next wait.
        if (pacing_->frameDue(mono) && deadlineMono > mono + kPresentMarginUs) {
            frameShown = pacing_->present(pc, mono, deadlineMono - kPresentMarginUs) || frameShown;
            mono = monotonicUs();
        }
        // Nothing the show does before the next frame can be seen, and its sound is timed by its
        // own clock: a Delay that ends before then ends at once, and the show runs ahead to it.
        // A picture not yet taken for a frame now due is taken first, in this wait or the next.
        if (!pacing_->pictureDue(mono) && deadlineMono < std::min(pacing_->frameAfter(mono), nextWakeUs(mono, false))) {
            clock_.runAheadTo(deadlineUs);
            break;
        }
        std::uint64_t wakeUs = std::min(deadlineMono, nextWakeUs(mono, !frameShown));
        if (frameShown) {
            // The picture cannot change before the wait ends: it sleeps to the last frame before
            // the deadline and runs ahead from there, so the Delay ends on its clock exactly.
            const std::uint64_t lastFrameUs = pacing_->frameAfter(deadlineMono) - FramePacing::kFrameUs;
            if (lastFrameUs > mono) wakeUs = std::min(wakeUs, lastFrameUs);
        }
        sleepUntilUs(wakeUs);
    }
    pacing_->waitEnded(monotonicUs());
}

bool WindowBackend::waitForKey(pc::Pc& pc, std::optional<std::uint64_t> nextScriptedUs) {
    if (stopRequested()) throw ProgramExit{kExitBreak};
    std::uint64_t mono = monotonicUs();
    // Read as often as the show's own calls read it: each read of the display costs a few system calls.
    if (pumpDue(mono)) pump(pc, mono);
    if (!pc.keyboard.empty()) return true;
    // The show cannot draw while it waits here: once shown, the picture changes only by
    // blinking. Shown now, even a little before the frame is due, it needs no wake-up of its own.
    pacing_->present(pc, mono);
    mono = monotonicUs();
    // Nothing else can change but a scripted key, a held key's repeat or a host event.
    std::uint64_t wake = std::min(nextWakeUs(mono, false), mono + kLongestQuietWaitUs);
    if (pc.mode == pc::VideoMode::Text80x25) {
        wake = std::min(wake, clock_.monoOf(pc::BlinkPhase::nextChangeUs(clock_.showUs(mono))));
    }
    if (nextScriptedUs) wake = std::min(wake, clock_.monoOf(*nextScriptedUs));
    if (wake > mono) {
        const auto timeoutMs = static_cast<int>((wake - mono + 999) / 1000);
        SDL_WaitEventTimeout(nullptr, timeoutMs);
        // SDL read the display as the wait ended: its events are taken without reading it again.
        pump(pc, monotonicUs(), false);
    }
    pacing_->waitEnded(monotonicUs());
    return true;
}

void WindowBackend::presentNow(pc::Pc& pc) { pacing_->present(pc, monotonicUs()); }

WindowBackend::TakenPicture WindowBackend::takenPicture() const {
    return {window_->presenter().picture(), clock_.showUs(pacing_->pictureTakenUs())};
}

void WindowBackend::ending(int exitCode) { exitOnLostDisplay(exitCode); }

}  // namespace rt
