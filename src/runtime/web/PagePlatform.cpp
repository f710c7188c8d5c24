/*
 * Connects the live show to the browser's clock, events and sound. The show sleeps or waits
 * through the page, then takes the queued events, which become key presses, jumps, pauses or the
 * end of the run. The last key and modifiers are kept between calls so that repeats can be worked
 * out later.
 */
#include "runtime/web/PagePlatform.h"

#include <emscripten.h>

#include <functional>
#include <string_view>

#include "runtime/dos/ProgramExit.h"
#include "runtime/realtime/JumpKeys.h"
#include "runtime/web/PageBridge.h"
#include "runtime/web/PageKeys.h"
#include "runtime/web/PagePicture.h"

namespace rt {
namespace {

// The typematic tells keys apart by a number.
int keyId(std::string_view code) { return static_cast<int>(std::hash<std::string_view>{}(code) & 0x7FFFFFFF); }

}  // namespace

// The browser counts in milliseconds with a fraction: 1.5 becomes 1500 microseconds.
std::uint64_t PagePlatform::monoUs() const { return static_cast<std::uint64_t>(emscripten_get_now() * 1000); }

void PagePlatform::sleepUntil(std::uint64_t wakeUs) {
    // Writes still held here must go out before the page sleeps, or they would wait until the show
    // runs again.
    flushAudio();
    page_sleep_until(static_cast<double>(wakeUs) / 1000, 0);
}

void PagePlatform::waitForEvent(std::uint64_t wakeUs) {
    flushAudio();
    // The final 1 is all that sets this wait apart from sleepUntil, which passes 0.
    page_sleep_until(static_cast<double>(wakeUs) / 1000, 1);
}

void PagePlatform::takeEvents(LiveShow& show, pc::Pc& pc, bool) {
    char code[32];
    int modifiers = 0;
    for (int event; (event = page_next_event(code, sizeof code, &modifiers)) != kPageNoEvent;) {
        // A view into code, which the next event overwrites; what must last longer is copied, as
        // lastCode_ is.
        const std::string_view name(code);
        const auto pcKey = pcKeyForCode(name);
        // Looked up ahead of the other keys, so a jump key never reaches the show as typing. A
        // code without a PC key is never a jump.
        const auto jump = pcKey ? jumpCommandFor(*pcKey, (modifiers & kPageCtrl) != 0, (modifiers & kPageAlt) != 0,
                                                 (modifiers & kPageShift) != 0)
                                : std::nullopt;
        switch (event) {
            case kPageKeyDown:
                if (jump) {
                    // Without host commands the key is still used up and does nothing.
                    if (HostCommands* commands = show.hostCommands()) commands->run(*jump, pc, show.nowUs());
                } else if (name == "Pause") {
                    show.pauseKey(pc, (modifiers & kPageCtrl) != 0);
                } else if (name == "Cancel") {
                    // Ctrl+Pause is Ctrl-Break; some keyboards send it as Cancel.
                    show.ctrlBreak(pc);
                } else if (name == "F9" && (modifiers & kPageCtrl) != 0 && (modifiers & kPageAlt) == 0) {
                    // Ctrl+F9 ends the program at once, as in the window.
                    throw ProgramExit{kExitBreak};
                } else {
                    // Stored before keyDown, so a repeat asked for from then on finds this key and
                    // its modifiers.
                    modifiers_ = modifiers;
                    lastCode_ = name;
                    show.keyDown(pc, keyId(name), biosKeyForCode(name, modifiers), isModifierCode(name));
                }
                break;
            case kPageKeyUp:
                // A release changes later repeats as well: let go of Shift while a letter is held,
                // and it goes on without Shift.
                modifiers_ = modifiers;
                show.keyUp(keyId(name));
                break;
            case kPageFocusLost: show.focusLost(); break;
            case kPageResized: show.relayout(); break;
            case kPageSavePicture: savePicture(pc, show.nowUs()); break;
            // The page starts the show again: this run ends at once.
            case kPageStop: throw ProgramExit{kExitBreak};
            case kPageHidden: show.setUnseen(true); break;
            case kPageShown: show.setUnseen(false); break;
            default: break;
        }
    }
}

// The key number is a hash and cannot be turned back into a code, so the last code pressed stands
// in for it.
std::optional<std::uint16_t> PagePlatform::repeatWord(int) { return biosKeyForCode(lastCode_, modifiers_); }

void PagePlatform::looked(const LiveShow& show, std::uint64_t) {
    if (audio_ != nullptr) {
        audio_->follow(show.clock());
        audio_->flush();
    }
    // The page is told only when the state changes; it starts as not paused.
    if (show.paused() != shownPaused_) {
        shownPaused_ = show.paused();
        page_show_state(shownPaused_ ? 1 : 0);
    }
}

}  // namespace rt
