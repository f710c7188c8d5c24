#include "runtime/web/PageBackend.h"

#include <emscripten.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "runtime/display/VgaOutput.h"
#include "runtime/dos/ProgramExit.h"
#include "runtime/web/PageBridge.h"
#include "runtime/web/PageKeys.h"
#include "runtime/web/PagePicture.h"

namespace rt {
namespace {

// Key events are taken at most this often at the show's runtime calls: a key comes at most
// 8 ms later than it could, as in the window.
constexpr std::uint64_t kPumpIntervalUs = 8000;
// The VGA's frame: pictures are shown at most this often, on this grid.
constexpr std::uint64_t kFrameUs = 1'000'000'000ull / pc::kFramesPerSecondTimes1000;
// A show that has not waited for this long is busy: it gets its pictures without waiting.
constexpr std::uint64_t kBusyShowUs = 50'000;
// Waiting for a key, the page looks at the time at least this often.
constexpr std::uint64_t kLongestQuietWaitUs = 250'000;

void pushCtrlBreak(pc::Pc& pc) {
    // As the BIOS stores it.
    pc.keyboard.ctrlBreak = true;
    pc.keyboard.push(0x0000);
}

bool isPause(const char* code) { return std::string_view(code) == "Pause"; }

// The typematic tells keys apart by a number.
int keyId(std::string_view code) { return static_cast<int>(std::hash<std::string_view>{}(code) & 0x7FFFFFFF); }

}  // namespace

PageBackend::PageBackend(ScalingMode mode, bool scanlines)
    : presenter_(mode, scanlines), startMs_(nowMs()) {}

void PageBackend::startClock() {
    startMs_ = nowMs();
    lastPumpUs_ = 0;
    nextFrameUs_ = 0;
}

double PageBackend::nowMs() { return emscripten_get_now(); }

std::uint64_t PageBackend::showUs(double pageMs) const {
    const double us = (pageMs - startMs_) * 1000 - pausedUs_;
    return us > 0 ? static_cast<std::uint64_t>(us) : 0;
}

double PageBackend::pageMsOf(std::uint64_t showTimeUs) const {
    return startMs_ + (static_cast<double>(showTimeUs) + pausedUs_) / 1000;
}

void PageBackend::keyDown(pc::Pc& pc, const char* code, int modifiers) {
    if (isPause(code)) {
        if ((modifiers & kPageCtrl) != 0) {
            pushCtrlBreak(pc);
        } else {
            pauseRequested_ = true;
        }
        return;
    }
    // Ctrl+Pause is Ctrl-Break; some keyboards send it as Cancel.
    if (std::string_view(code) == "Cancel") {
        pushCtrlBreak(pc);
        return;
    }
    // Ctrl+F9 ends the program at once, as in the window.
    if (std::string_view(code) == "F9" && (modifiers & kPageCtrl) != 0 && (modifiers & kPageAlt) == 0) {
        throw ProgramExit{kExitBreak};
    }
    modifiers_ = modifiers;
    if (isModifierCode(code)) return;
    typematic_.press(keyId(code), nowUs());
    typematicCode_ = code;
    if (const auto word = biosKeyForCode(code, modifiers)) pc.keyboard.push(*word);
}

void PageBackend::pump(pc::Pc& pc) {
    char code[32];
    int modifiers = 0;
    for (;;) {
        const int event = page_next_event(code, sizeof code, &modifiers);
        if (event == kPageNoEvent) break;
        switch (event) {
            case kPageKeyDown: keyDown(pc, code, modifiers); break;
            case kPageKeyUp:
                modifiers_ = modifiers;
                typematic_.release(keyId(code));
                break;
            case kPageFocusLost: typematic_.releaseAll(); break;
            case kPageResized: presenter_.relayout(); break;
            case kPageSavePicture: savePicture(pc, nowUs()); break;
            case kPageStop: throw ProgramExit{kExitBreak};
            default: break;
        }
    }
    const std::uint64_t now = nowUs();
    for (int due = typematic_.take(now); due > 0; --due) {
        if (const auto word = biosKeyForCode(typematicCode_, modifiers_)) pc.keyboard.push(*word);
    }
    lastPumpUs_ = now;
    audio_.follow(startMs_, pausedUs_);
    audio_.flush();
    if (pauseRequested_) runPaused(pc);
}

// The PC's Pause key: the show stops where it is, time stands still for it, and the next
// key (not passed on) lets it go on.
void PageBackend::runPaused(pc::Pc& pc) {
    pauseRequested_ = false;
    typematic_.releaseAll();
    page_show_state(1);
    const double pausedAtMs = nowMs();
    const pc::BlinkPhase frozen = pc::BlinkPhase::at(showUs(pausedAtMs));
    bool breakPressed = false;
    for (bool resumed = false; !resumed;) {
        page_sleep_until(nowMs() + kLongestQuietWaitUs / 1000.0, 1);
        char code[32];
        int modifiers = 0;
        for (int event; !resumed && (event = page_next_event(code, sizeof code, &modifiers)) != kPageNoEvent;) {
            if (event == kPageResized) presenter_.relayout();
            if (event != kPageKeyDown || isModifierCode(code)) continue;
            breakPressed = (isPause(code) && (modifiers & kPageCtrl) != 0) || std::string_view(code) == "Cancel";
            resumed = true;
        }
        // The picture stays as it was, but a resized canvas is drawn again.
        presenter_.present(pc, frozen);
    }
    pausedUs_ += (nowMs() - pausedAtMs) * 1000;
    page_show_state(0);
    if (breakPressed) pushCtrlBreak(pc);
}

void PageBackend::presentFrame(const pc::Pc& pc, std::uint64_t at) {
    presenter_.present(pc, pc::BlinkPhase::at(at));
    nextFrameUs_ = (at / kFrameUs + 1) * kFrameUs;
}

void PageBackend::presentNow(const pc::Pc& pc) { presentFrame(pc, nowUs()); }

void PageBackend::sleepUntilShowUs(std::uint64_t wakeUs, bool wakeOnInput) {
    audio_.flush();
    page_sleep_until(pageMsOf(wakeUs), wakeOnInput ? 1 : 0);
}

std::uint64_t PageBackend::service(pc::Pc& pc) {
    std::uint64_t now = nowUs();
    if (now - lastPumpUs_ >= kPumpIntervalUs || now < lastPumpUs_) {
        pump(pc);
        now = nowUs();
    }
    if (now >= nextFrameUs_ && now - lastWaitEndUs_ >= kBusyShowUs) presentFrame(pc, now);
    return now;
}

void PageBackend::waitUntil(pc::Pc& pc, std::uint64_t deadlineUs) {
    for (;;) {
        std::uint64_t now = nowUs();
        if (now >= deadlineUs) break;
        if (now - lastPumpUs_ >= kPumpIntervalUs) {
            pump(pc);
            now = nowUs();
            if (now >= deadlineUs) break;
        }
        // The show cannot draw while it waits, so a frame that falls due before the wait ends
        // shows the picture as it is now: shown now, it needs no wake-up of its own.
        if (nextFrameUs_ <= deadlineUs) presentFrame(pc, std::max(now, nextFrameUs_));
        std::uint64_t wake = deadlineUs;
        if (const auto repeat = typematic_.nextUs()) wake = std::min(wake, std::max(*repeat, now));
        sleepUntilShowUs(wake, false);
    }
    lastWaitEndUs_ = nowUs();
}

bool PageBackend::waitForKey(pc::Pc& pc, std::optional<std::uint64_t> nextScriptedUs) {
    pump(pc);
    if (!pc.keyboard.empty()) return true;
    std::uint64_t now = nowUs();
    // Once shown, the picture changes only by blinking while the show waits here.
    presentFrame(pc, now);
    now = nowUs();
    std::uint64_t wake = now + kLongestQuietWaitUs;
    if (pc.mode == pc::VideoMode::Text80x25) wake = std::min(wake, pc::BlinkPhase::nextChangeUs(now));
    if (nextScriptedUs) wake = std::min(wake, *nextScriptedUs);
    if (const auto repeat = typematic_.nextUs()) wake = std::min(wake, *repeat);
    if (wake > now) sleepUntilShowUs(wake, true);
    lastWaitEndUs_ = nowUs();
    return true;
}

}  // namespace rt
