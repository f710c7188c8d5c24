#include "runtime/realtime/LiveShow.h"

#include <algorithm>

#include "runtime/dos/ProgramExit.h"
#include "runtime/dos/StopRequest.h"

namespace rt {
namespace {

// Host events are looked at no more often than this, unless a held key's repeat or a
// recorded frame is due; a show that runs ahead between frames looks about once a frame.
// Each look reads the host's event queue; at every one of the show's short Delays that
// was a third of the window's cost in the pong game.
constexpr std::uint64_t kPumpIntervalUs = 8000;
// Drawing inside a Delay stops this long before its end.
constexpr std::uint64_t kPresentMarginUs = 150;
// Waiting for a key, or paused, the show looks at the stop signals at least this often.
constexpr std::uint64_t kLongestQuietWaitUs = 250'000;
// A host's timer can wake the show a millisecond or more after a Delay's end (a browser's
// timers above all); the show's clock forgives it up to this much, so tones keep their spacing.
constexpr std::uint64_t kForgivenWakeUs = 4000;
// A sleep longer than twice this takes the host's events as they come (a jump key, the window
// closed) instead of at its end, and ends in a precise sleep this long.
constexpr std::uint64_t kPreciseEndUs = 20'000;

// As the BIOS stores it.
constexpr BiosKey kCtrlBreak{0x0000, true};

}  // namespace

LiveShow::LiveShow(LivePlatform& platform) : platform_(platform), pacing_(platform, clock_) {
    clock_.start(platform_.monoUs());
}

void LiveShow::startClock() { startClockAt(0); }

void LiveShow::startClockAt(std::uint64_t showUs) {
    clock_.startAt(platform_.monoUs(), showUs);
    schedule_.restart();
    lastPumpUs_ = 0;
    urgentUs_ = 0;
}

void LiveShow::restart() {
    pauseRequested_ = false;
    paused_ = false;
    resumed_ = false;
    breakOnResume_ = false;
    typematic_.releaseAll();
    pacing_.relayout();
}

void LiveShow::give(pc::Pc& pc, BiosKey key) {
    if (keyTaker_) {
        // Due from the show's next ms: a key taken in at a runtime call reaches the calls after it.
        keyTaker_(nowUs() / 1000 + 1, key);
        return;
    }
    if (key.ctrlBreak) pc.keyboard.ctrlBreak = true;
    pc.keyboard.push(key.code);
}

void LiveShow::keyDown(pc::Pc& pc, int key, std::optional<std::uint16_t> word, bool modifier) {
    if (paused_ && !resumed_) {
        // The key that ends the pause is not passed on.
        if (!modifier) resumed_ = true;
        return;
    }
    typematic_.press(key, platform_.monoUs());
    if (word) give(pc, BiosKey{*word});
}

void LiveShow::pauseKey(pc::Pc& pc, bool ctrl) {
    if (paused_ && !resumed_) {
        resumed_ = true;
        breakOnResume_ = ctrl;
        return;
    }
    if (ctrl) {
        give(pc, kCtrlBreak);
    } else {
        pauseRequested_ = true;
    }
}

void LiveShow::ctrlBreak(pc::Pc& pc) {
    if (paused_ && !resumed_) {
        resumed_ = true;
        breakOnResume_ = true;
        return;
    }
    give(pc, kCtrlBreak);
}

bool LiveShow::pumpDue(std::uint64_t monoUs) const {
    return monoUs - lastPumpUs_ >= kPumpIntervalUs || monoUs >= urgentUs_;
}

void LiveShow::pump(pc::Pc& pc, std::uint64_t monoUs, bool fresh) {
    lastPumpUs_ = monoUs;
    platform_.takeEvents(*this, pc, fresh);
    for (int due = typematic_.take(monoUs); due > 0; --due) {
        if (const auto word = platform_.repeatWord(*typematic_.key())) give(pc, BiosKey{*word});
    }
    if (pauseRequested_) runPaused(pc);
    if (commands_ != nullptr) commands_->advance(pc, nowUs());
    platform_.looked(*this, monoUs);
    urgentUs_ = nextWakeUs(platform_.monoUs(), false);
}

std::uint64_t LiveShow::nextWakeUs(std::uint64_t monoUs, bool forFrame) const {
    std::uint64_t wake = UINT64_MAX;
    if (forFrame && pacing_.nextFrameUs() > monoUs) wake = pacing_.nextFrameUs();
    if (const auto repeat = typematic_.nextUs()) wake = std::min(wake, *repeat);
    if (commands_ != nullptr) {
        if (const auto due = commands_->nextDueUs()) wake = std::min(wake, clock_.monoOf(*due));
    }
    return wake;
}

std::uint64_t LiveShow::service(pc::Pc& pc) {
    const std::uint64_t mono = platform_.monoUs();
    const bool pumpNow = pumpDue(mono);
    const bool presentNow = pacing_.presentDue(mono);
    if (!pumpNow && !presentNow) return clock_.at(mono);
    if (pumpNow) pump(pc, mono);
    if (presentNow) pacing_.present(pc, mono);
    return nowUs();
}

void LiveShow::waitFor(pc::Pc& pc, std::uint64_t nowUs, std::uint64_t waitUs) {
    waitUntil(pc, schedule_.deadline(nowUs, waitUs));
}

void LiveShow::waitUntil(pc::Pc& pc, std::uint64_t deadlineUs) {
    bool frameShown = false;
    for (;;) {
        if (stopRequested()) throw ProgramExit{kExitBreak};
        std::uint64_t mono = platform_.monoUs();
        if (clock_.showUs(mono) >= deadlineUs) break;
        if (pumpDue(mono)) {
            pump(pc, mono);
            mono = platform_.monoUs();
            if (clock_.showUs(mono) >= deadlineUs) break;
        }
        const std::uint64_t deadlineMono = clock_.monoOf(deadlineUs);
        // The show cannot draw while it waits: the frame falling due now shows the picture as
        // it stands at the frame's moment. Presentation never makes a Delay longer: it stops in
        // time and goes on in the next wait.
        if (pacing_.frameDue(mono) && deadlineMono > mono + kPresentMarginUs) {
            frameShown = pacing_.present(pc, mono, deadlineMono - kPresentMarginUs) || frameShown;
            mono = platform_.monoUs();
        }
        // Nothing the show does before the next frame can be seen, and its sound is timed by its
        // own clock: a Delay that ends before then ends at once, and the show runs ahead to it.
        // A picture not yet taken for a frame now due is taken first, in this wait or the next.
        if (!pacing_.pictureDue(mono) && deadlineMono < std::min(pacing_.frameAfter(mono), nextWakeUs(mono, false))) {
            clock_.runAheadTo(deadlineUs);
            break;
        }
        std::uint64_t wakeUs = std::min(deadlineMono, nextWakeUs(mono, !frameShown));
        if (frameShown) {
            // The picture cannot change before the wait ends: it sleeps to the last frame before
            // the deadline and runs ahead from there, so the Delay ends on its clock exactly.
            const std::uint64_t lastFrameUs = pacing_.frameAfter(deadlineMono) - FramePacing::kFrameUs;
            if (lastFrameUs > mono) wakeUs = std::min(wakeUs, lastFrameUs);
        }
        if (wakeUs > mono + 2 * kPreciseEndUs) {
            platform_.waitForEvent(wakeUs - kPreciseEndUs);
            // Woken by an event: it is taken now; the wait goes on.
            if (const std::uint64_t woken = platform_.monoUs(); woken < wakeUs - kPreciseEndUs) pump(pc, woken, true);
            continue;
        }
        platform_.sleepUntil(wakeUs);
    }
    const std::uint64_t endedUs = platform_.monoUs();
    clock_.waitEnded(endedUs, deadlineUs, kForgivenWakeUs);
    pacing_.waitEnded(endedUs);
}

bool LiveShow::waitForKey(pc::Pc& pc, std::optional<std::uint64_t> nextScriptedUs) {
    if (stopRequested()) throw ProgramExit{kExitBreak};
    std::uint64_t mono = platform_.monoUs();
    // Read as often as the show's own calls read it: each look at the host's events has a cost.
    if (pumpDue(mono)) pump(pc, mono);
    if (!pc.keyboard.empty()) return true;
    // The show cannot draw while it waits here: once shown, the picture changes only by
    // blinking. Shown now, even a little before the frame is due, it needs no wake-up of its own.
    pacing_.present(pc, mono);
    mono = platform_.monoUs();
    // Nothing else can change but a scripted key, a held key's repeat or a host event.
    std::uint64_t wake = std::min(nextWakeUs(mono, false), mono + kLongestQuietWaitUs);
    if (pc.mode == pc::VideoMode::Text80x25) {
        wake = std::min(wake, clock_.monoOf(pc::BlinkPhase::nextChangeUs(clock_.showUs(mono))));
    }
    if (nextScriptedUs) wake = std::min(wake, clock_.monoOf(*nextScriptedUs));
    if (wake > mono) {
        platform_.waitForEvent(wake);
        // The wait took in the host's events as it ended: they are taken without looking again.
        pump(pc, platform_.monoUs(), true);
    }
    if (nextScriptedUs && clock_.showUs(platform_.monoUs()) >= *nextScriptedUs) {
        // Woken for a scripted key: the show's clock reads its time, as a replay's would.
        clock_.waitEnded(platform_.monoUs(), *nextScriptedUs, kForgivenWakeUs);
    } else {
        clock_.waitEnded();
    }
    pacing_.waitEnded(platform_.monoUs());
    return true;
}

// The PC's Pause key: the show stops where it is, time stands still for it, and the next key
// (not passed on) lets it go on.
void LiveShow::runPaused(pc::Pc& pc) {
    pauseRequested_ = false;
    paused_ = true;
    resumed_ = false;
    breakOnResume_ = false;
    typematic_.releaseAll();
    const std::uint64_t pausedAtUs = platform_.monoUs();
    platform_.looked(*this, pausedAtUs);
    const pc::BlinkPhase frozen = pc::BlinkPhase::at(clock_.showUs(pausedAtUs));
    while (!resumed_) {
        if (stopRequested()) throw ProgramExit{kExitBreak};
        platform_.waitForEvent(platform_.monoUs() + kLongestQuietWaitUs);
        platform_.takeEvents(*this, pc, true);
        platform_.looked(*this, platform_.monoUs());
        // The picture stays as it was, but a resized or uncovered screen is drawn again.
        platform_.screen().present(pc, frozen);
    }
    clock_.addPause(platform_.monoUs() - pausedAtUs);
    paused_ = false;
    resumed_ = false;
    if (breakOnResume_) give(pc, kCtrlBreak);
}

void LiveShow::presentNow(const pc::Pc& pc) { pacing_.present(pc, platform_.monoUs()); }

LiveShow::TakenPicture LiveShow::takenPicture() const {
    return {platform_.screen().picture(), clock_.showUs(pacing_.pictureTakenUs())};
}

}  // namespace rt
