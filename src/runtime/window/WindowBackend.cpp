/*
 * Joins the real-time show to an SDL window, its input and its sound. Opening builds the window
 * first, then the input that refers to it, then the show, which receives this object as its
 * platform for time, waits, events and the screen. Waits and event handling read the same
 * monotonic microsecond clock.
 */
#include "runtime/window/WindowBackend.h"

#include "runtime/platform/Timers.h"
#include "runtime/realtime/MonotonicClock.h"
#include "runtime/window/AudioOutput.h"
#include "runtime/window/KeyMap.h"
#include "runtime/window/LostDisplay.h"
#include "runtime/window/SdlWindow.h"
#include "runtime/window/WindowInput.h"

namespace rt {

std::unique_ptr<WindowBackend> WindowBackend::open(const WindowOptions& options, std::string& error) {
    auto window = SdlWindow::open(options, error);
    if (!window) return nullptr;
    // Sleeps end when asked, not a timer tick later: Delays stay on time.
    platform::preciseSleeps();
    return std::unique_ptr<WindowBackend>(new WindowBackend(std::move(window)));
}

WindowBackend::WindowBackend(std::unique_ptr<SdlWindow> window)
    : window_(std::move(window)), input_(std::make_unique<WindowInput>(*window_)) {
    show_ = std::make_unique<LiveShow>(static_cast<LivePlatform&>(*this));
}

// Defined here, where SdlWindow and WindowInput are complete types; the header only declares them,
// and unique_ptr needs the full type to delete.
WindowBackend::~WindowBackend() = default;

std::unique_ptr<LiveSound> WindowBackend::openSound(std::string& warning) { return AudioOutput::open(show_->clock(), warning); }

std::optional<WindowState> WindowBackend::state() const { return window_->state(); }

void WindowBackend::ending(const pc::Pc&, int exitCode) { exitOnLostDisplay(exitCode); }

std::unique_ptr<LiveHost> openWindow(const WindowOptions& options, std::string& error) {
    return WindowBackend::open(options, error);
}

std::uint64_t WindowBackend::monoUs() const { return monotonicUs(); }

void WindowBackend::sleepUntil(std::uint64_t wakeUs) {
    // A signal ends the sleep early; the caller looks at the time and the stop flag again.
    platform::sleepUntil(wakeUs);
}

void WindowBackend::waitForEvent(std::uint64_t wakeUs) {
    const std::uint64_t now = monotonicUs();
    // Rounds up to whole milliseconds: 2500 us left gives 3 ms, and 1 us gives 1 rather than a
    // zero wait that would return early. A wake time already past gives 0, which also keeps the
    // unsigned subtraction from wrapping.
    const int timeoutMs = wakeUs > now ? static_cast<int>((wakeUs - now + 999) / 1000) : 0;
    DisplayQueue& display = window_->displayQueue();
    if (display.waitForEvents(timeoutMs)) return;
    // The null event leaves what arrived in SDL's queue for takeEvents.
    SDL_WaitEventTimeout(nullptr, timeoutMs);
    display.looked(monotonicUs());
}

void WindowBackend::takeEvents(LiveShow& show, pc::Pc& pc, bool fresh) { input_->take(show, pc, monotonicUs(), fresh); }

std::optional<std::uint16_t> WindowBackend::repeatWord(int key) {
    return biosKeyFor(static_cast<SDL_Scancode>(key), SDL_GetModState());
}

void WindowBackend::looked(const LiveShow& show, std::uint64_t monoUs) {
    window_->hideIdlePointer(monoUs);
    // Without host commands the title shows neither muted nor recording.
    const HostCommands* commands = show.hostCommands();
    window_->showStates(show.paused(), commands != nullptr && commands->muted(), commands != nullptr && commands->recording());
}

LiveScreen& WindowBackend::screen() { return window_->presenter(); }

}  // namespace rt
