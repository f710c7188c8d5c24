#include "runtime/window/WindowInput.h"

#include <cstdio>

#include "runtime/dos/ProgramExit.h"
#include "runtime/dos/StopRequest.h"
#include "runtime/window/KeyMap.h"
#include "runtime/window/LostDisplay.h"
#include "runtime/window/MonotonicClock.h"

namespace rt {
namespace {

// Paused, the window looks at the stop signals at least this often.
constexpr int kLongestPausedWaitMs = 250;

void pushCtrlBreak(pc::Pc& pc) {
    // As the BIOS stores it.
    pc.keyboard.ctrlBreak = true;
    pc.keyboard.push(0x0000);
}

}  // namespace

void WindowInput::updateTitle() {
    const bool muted = commands_ != nullptr && commands_->muted();
    const bool recording = commands_ != nullptr && commands_->recording();
    window_.showStates(paused_, muted, recording);
}

bool WindowInput::hostKey(const pc::Pc& pc, const SDL_Keysym& key) {
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    const bool alt = (key.mod & KMOD_ALT) != 0;
    const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    if ((enter && alt) || (key.scancode == SDL_SCANCODE_F11 && !ctrl && !alt)) {
        window_.toggleFullscreen();
        pacing_.relayout();
        return true;
    }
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
    if (commands_ != nullptr) commands_->run(*command, pc, clock_.nowUs());
    return true;
}

void WindowInput::keyDown(pc::Pc& pc, const SDL_Keysym& key) {
    if (hostKey(pc, key)) return;
    if (key.scancode == SDL_SCANCODE_PAUSE) {
        if ((key.mod & KMOD_CTRL) != 0) {
            pushCtrlBreak(pc);
        } else {
            pauseRequested_ = true;
        }
        return;
    }
    typematic_.press(key.scancode, monotonicUs());
    if (const auto code = biosKeyFor(key.scancode, key.mod)) pc.keyboard.push(*code);
}

void WindowInput::handle(pc::Pc& pc, const SDL_Event& event) {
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
                case SDL_WINDOWEVENT_RESTORED: pacing_.relayout(); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: typematic_.releaseAll(); break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
            // The host's own repeats are dropped: the keyboard's typematic makes the PC's.
            if (event.key.repeat == 0) keyDown(pc, event.key.keysym);
            break;
        case SDL_KEYUP: typematic_.release(event.key.keysym.scancode); break;
        case SDL_MOUSEMOTION: window_.pointerMoved(event.motion.x, event.motion.y, monotonicUs()); break;
        case SDL_AUDIODEVICEREMOVED:
            if (event.adevice.iscapture == 0 && !toldAudioGone_) {
                toldAudioGone_ = true;
                std::fprintf(stderr, "loader: warning: the audio device went away; the show goes on silently\n");
            }
            break;
        default: break;
    }
}

void WindowInput::pump(pc::Pc& pc, std::uint64_t monoUs, bool readDisplay) {
    lastPumpUs_ = monoUs;
    // One read of the display connection, then the events it brought: polling for each
    // event would read the connection again every time.
    DisplayQueue& display = window_.displayQueue();
    if (!readDisplay) {
        display.looked(monoUs);
    } else if (display.mayHaveEvents(monoUs)) {
        SDL_PumpEvents();
        display.looked(monoUs);
    }
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(pc, event);
    for (int due = typematic_.take(monoUs); due > 0; --due) {
        const auto code = biosKeyFor(static_cast<SDL_Scancode>(*typematic_.key()), SDL_GetModState());
        if (code) pc.keyboard.push(*code);
    }
    window_.hideIdlePointer(monoUs);
    if (pauseRequested_) runPaused(pc);
    if (commands_ != nullptr) commands_->advance(pc, clock_.nowUs());
    updateTitle();
}

// The PC's Pause key: the show stops where it is, time stands still for it, and
// the next key (not passed on) lets it go on.
void WindowInput::runPaused(pc::Pc& pc) {
    pauseRequested_ = false;
    paused_ = true;
    typematic_.releaseAll();
    updateTitle();
    const std::uint64_t pausedAtUs = monotonicUs();
    bool breakPressed = false;
    for (bool resumed = false; !resumed;) {
        if (stopRequested()) throw ProgramExit{kExitBreak};
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kLongestPausedWaitMs) != 0) {
            if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
                const SDL_Keysym& key = event.key.keysym;
                if (hostKey(pc, key) || isModifierKey(key.scancode)) {
                    updateTitle();
                } else {
                    breakPressed = key.scancode == SDL_SCANCODE_PAUSE && (key.mod & KMOD_CTRL) != 0;
                    resumed = true;
                }
            } else if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) {
                handle(pc, event);
            }
        }
        // The picture stays as it was, but a resized or uncovered window is drawn again.
        window_.presenter().present(pc, pc::BlinkPhase::at(clock_.showUs(pausedAtUs)));
    }
    clock_.addPause(monotonicUs() - pausedAtUs);
    paused_ = false;
    if (breakPressed) pushCtrlBreak(pc);
    updateTitle();
}

}  // namespace rt
