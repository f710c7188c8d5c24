#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/display/VgaOutput.h"
#include "runtime/dos/Backend.h"
#include "runtime/window/HostCommands.h"
#include "runtime/window/PresentStats.h"
#include "runtime/window/ShowClock.h"
#include "runtime/window/WindowOptions.h"

namespace rt {

class FramePacing;
class SdlWindow;
class WindowInput;

// The SDL2 window as the runtime's backend: the PC's display as a 4:3 monitor
// shows it, the real keyboard as the BIOS sees it, real time that stops while the
// show is paused. It sleeps until each Delay's deadline and shows pictures on the
// VGA's frame grid in between.
class WindowBackend final : public Backend {
public:
    // Opens the window; nothing, with the reason in error, when the host has no display.
    static std::unique_ptr<WindowBackend> open(const WindowOptions& options, std::string& error);
    ~WindowBackend() override;

    std::uint64_t nowUs() const override { return clock_.nowUs(); }
    const ShowClock& clock() const { return clock_; }
    bool clockRunsByItself() const override { return true; }
    std::uint64_t service(pc::Pc& pc) override;
    void waitUntil(pc::Pc& pc, std::uint64_t deadlineUs) override;
    bool waitForKey(pc::Pc& pc, std::optional<std::uint64_t> nextScriptedUs) override;

    // What the capture and mute keys act on, and what follows the show's time; nullptr: none.
    void setHostCommands(HostCommands* commands);

    // Real time on the show's clock goes on from showUs, reached off the window (--start).
    void startClockAt(std::uint64_t showUs) { clock_.startAt(showUs); }
    // Shows the picture now, due or not.
    void presentNow(pc::Pc& pc);
    // The picture as last taken from the PC to be shown, and when, on the show's clock.
    struct TakenPicture {
        const pc::Image& picture;
        std::uint64_t showUs;
    };
    TakenPicture takenPicture() const;
    // The window's last size, place and full screen, as the user left them.
    WindowState windowState() const;
    const PresentStats& stats() const;
    void printStats() const;
    // The run ends with this exit code; only the window's teardown is left.
    void ending(int exitCode);

private:
    explicit WindowBackend(std::unique_ptr<SdlWindow> window);

    void pump(pc::Pc& pc, std::uint64_t monoUs, bool readDisplay = true);
    // Only events change what nextWakeUs(.., false) says, so it is noted at each pump.
    bool pumpDue(std::uint64_t monoUs) const;
    // The next moment the window has something to do; forFrame: a picture may be waiting to be shown.
    std::uint64_t nextWakeUs(std::uint64_t monoUs, bool forFrame) const;

    std::unique_ptr<SdlWindow> window_;
    ShowClock clock_;
    std::unique_ptr<FramePacing> pacing_;
    std::unique_ptr<WindowInput> input_;
    HostCommands* commands_ = nullptr;
    std::uint64_t urgentUs_ = 0;  // a held key's repeat or a recorded frame is due
};

}  // namespace rt
