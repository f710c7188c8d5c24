#pragma once

#include <cstdint>
#include <optional>

#include "runtime/pc/Pc.h"

namespace rt {

// The window's own keys that ask the host program for something beyond the window.
enum class HostCommand {
    SaveScreenshot,       // Ctrl+F5
    ToggleSoundRecording, // Ctrl+F6
    ToggleVideoRecording, // Ctrl+F7
    ToggleMute,           // Ctrl+F8
    NextScene,            // Ctrl+PgDn
    SceneStart,           // Ctrl+PgUp: this scene's start, or the one before it just after a start
    ShowStart,            // Ctrl+Home
};

// What the host program does for the window: its keys' commands, what the title bar
// shows of them, and the recordings that follow the show's time. The host program
// builds it; the window knows nothing of captures or sound.
class HostCommands {
public:
    virtual ~HostCommands() = default;
    // showUs: the show's clock now (real time since start-up, pauses left out).
    virtual void run(HostCommand command, const pc::Pc& pc, std::uint64_t showUs) = 0;
    virtual bool muted() const = 0;
    virtual bool recording() const = 0;
    // At every look at the host's events: what is due by showUs (a recording's frames) is done.
    virtual void advance(const pc::Pc& pc, std::uint64_t showUs) = 0;
    // When advance next has something to do, on the show's clock.
    virtual std::optional<std::uint64_t> nextDueUs() const = 0;
};

}  // namespace rt
