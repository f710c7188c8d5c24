#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "runtime/pc/Pc.h"
#include "runtime/window/FramePacing.h"
#include "runtime/window/HostCommands.h"
#include "runtime/window/SdlWindow.h"
#include "runtime/window/ShowClock.h"
#include "runtime/window/Typematic.h"

namespace rt {

// The host's events as the PC sees them: keys into the BIOS keyboard buffer with the
// keyboard's own repeat, Ctrl-Break, the Pause key that stops the show's time, the
// window's own keys, and the window being resized, uncovered or closed.
class WindowInput {
public:
    WindowInput(SdlWindow& window, FramePacing& pacing, ShowClock& clock) : window_(window), pacing_(pacing), clock_(clock) {}

    void setCommands(HostCommands* commands) { commands_ = commands; }
    // One look at the host's events and what they bring; a Pause key holds here until the next key.
    // readDisplay false: SDL has just read the display connection itself (at the end of a wait for
    // events), so only the events it brought are taken.
    void pump(pc::Pc& pc, std::uint64_t monoUs, bool readDisplay = true);
    std::uint64_t lastPumpUs() const { return lastPumpUs_; }
    // When a held key repeats next, on the monotonic clock.
    std::optional<std::uint64_t> nextRepeatUs() const { return typematic_.nextUs(); }

private:
    void handle(pc::Pc& pc, const SDL_Event& event);
    void keyDown(pc::Pc& pc, const SDL_Keysym& key);
    // The window's own keys, which the show never sees: true when key was one.
    bool hostKey(const pc::Pc& pc, const SDL_Keysym& key);
    void runPaused(pc::Pc& pc);
    void updateTitle();

    SdlWindow& window_;
    FramePacing& pacing_;
    ShowClock& clock_;
    HostCommands* commands_ = nullptr;
    Typematic typematic_;
    std::uint64_t lastPumpUs_ = 0;
    bool pauseRequested_ = false;
    bool paused_ = false;
    bool toldAudioGone_ = false;
};

}  // namespace rt
