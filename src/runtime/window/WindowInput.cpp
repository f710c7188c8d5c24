/*
 * Sorts the events SDL has queued into calls on the show and the window. take drains the queue
 * through handle, which passes first key presses to keyDown; there hostKey looks first, and only
 * what it declines reaches the show. Closing or losing the window and Ctrl-F9 throw ProgramExit
 * out through take, leaving any events queued behind them unhandled.
 */
#include "runtime/window/WindowInput.h"

#include <cstdio>
#include <optional>

#include "runtime/dos/ProgramExit.h"
#include "runtime/realtime/HostCommands.h"
#include "runtime/realtime/JumpKeys.h"
#include "runtime/realtime/MonotonicClock.h"
#include "runtime/window/KeyMap.h"
#include "runtime/window/LostDisplay.h"

namespace rt {

bool WindowInput::hostKey(LiveShow& show, const pc::Pc& pc, const SDL_Keysym& key) {
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    const bool alt = (key.mod & KMOD_ALT) != 0;
    const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    // Alt-Enter counts with Ctrl held too, but F11 only without Ctrl and Alt. Shift is not looked
    // at for either.
    if ((enter && alt) || (key.scancode == SDL_SCANCODE_F11 && !ctrl && !alt)) {
        window_.toggleFullscreen();
        show.relayout();
        return true;
    }
    if (const auto pcKey = pcKeyFor(key.scancode)) {
        if (const auto jump = jumpCommandFor(*pcKey, ctrl, alt, (key.mod & KMOD_SHIFT) != 0)) {
            // A jump key is used up even when the show has no host commands, so its press never
            // turns into a keystroke for the PC.
            if (HostCommands* commands = show.hostCommands()) commands->run(*jump, pc, show.nowUs());
            return true;
        }
    }
    // The keys below need Ctrl without Alt: plain F5 or Ctrl-Alt-F5, unless taken as a jump above,
    // goes on to the show.
    if (!ctrl || alt) return false;
    // At once, as closing the window: not at the show's next key read, as Ctrl-Break is.
    if (key.scancode == SDL_SCANCODE_F9) throw ProgramExit{kExitBreak};
    std::optional<HostCommand> command;
    switch (key.scancode) {
        case SDL_SCANCODE_F5: command = HostCommand::SaveScreenshot; break;
        case SDL_SCANCODE_F6: command = HostCommand::ToggleSoundRecording; break;
        case SDL_SCANCODE_F7: command = HostCommand::ToggleVideoRecording; break;
        case SDL_SCANCODE_F8: command = HostCommand::ToggleMute; break;
        default: return false;
    }
    if (HostCommands* commands = show.hostCommands()) commands->run(*command, pc, show.nowUs());
    return true;
}

void WindowInput::keyDown(LiveShow& show, pc::Pc& pc, const SDL_Keysym& key) {
    if (hostKey(show, pc, key)) return;
    if (key.scancode == SDL_SCANCODE_PAUSE) {
        show.pauseKey(pc, (key.mod & KMOD_CTRL) != 0);
        return;
    }
    show.keyDown(pc, key.scancode, biosKeyFor(key.scancode, key.mod), isModifierKey(key.scancode));
}

void WindowInput::handle(LiveShow& show, pc::Pc& pc, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: throw ProgramExit{kExitBreak};
        case SDL_SYSWMEVENT:
            if (isWindowDestroyed(event)) throw ProgramExit{kExitBreak};
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED: show.relayout(); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: show.focusLost(); break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
            // The host's own repeats are dropped: the keyboard's typematic makes the PC's.
            if (event.key.repeat == 0) keyDown(show, pc, event.key.keysym);
            break;
        // Releases skip hostKey, so the show also gets the release of a key whose press was taken
        // here.
        case SDL_KEYUP: show.keyUp(event.key.keysym.scancode); break;
        case SDL_MOUSEMOTION: window_.pointerMoved(event.motion.x, event.motion.y, monotonicUs()); break;
        case SDL_AUDIODEVICEREMOVED:
            // iscapture is 0 for an output device. The flag keeps the warning to one, however many
            // devices go.
            if (event.adevice.iscapture == 0 && !toldAudioGone_) {
                toldAudioGone_ = true;
                std::fprintf(stderr, "loader: warning: the audio device went away; the show goes on silently\n");
            }
            break;
        default: break;
    }
}

void WindowInput::take(LiveShow& show, pc::Pc& pc, std::uint64_t monoUs, bool fresh) {
    // One read of the display connection, then the events it brought: polling for each
    // event would read the connection again every time.
    DisplayQueue& display = window_.displayQueue();
    // SDL_PeepEvents does not pump by itself, so when this is skipped the loop below finds only
    // what SDL already holds.
    if (!fresh && display.mayHaveEvents(monoUs)) {
        SDL_PumpEvents();
        display.looked(monoUs);
    }
    // Each call removes one event from the queue; 0 for an empty queue or a negative error ends
    // the loop.
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(show, pc, event);
}

}  // namespace rt
