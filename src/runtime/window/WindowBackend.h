#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/display/VgaOutput.h"
#include "runtime/dos/Backend.h"
#include "runtime/realtime/HostCommands.h"
#include "runtime/realtime/LivePlatform.h"
#include "runtime/realtime/LiveShow.h"
#include "runtime/realtime/PresentStats.h"
#include "runtime/realtime/ShowClock.h"
#include "runtime/window/WindowOptions.h"

namespace rt {

class SdlWindow;
class WindowInput;

// The SDL2 window as the runtime's backend: the PC's display as a 4:3 monitor shows it and
// the real keyboard as the BIOS sees it, for the show on real time (LiveShow), which keeps
// the schedule. The window gives it the monotonic clock, sleeps, SDL's events and the surface.
class WindowBackend final : public Backend, private LivePlatform {
public:
    // Opens the window; nothing, with the reason in error, when the host has no display.
    static std::unique_ptr<WindowBackend> open(const WindowOptions& options, std::string& error);
    ~WindowBackend() override;

    std::uint64_t nowUs() const override { return show_->nowUs(); }
    const ShowClock& clock() const { return show_->clock(); }
    bool clockRunsByItself() const override { return true; }
    std::uint64_t service(pc::Pc& pc) override { return show_->service(pc); }
    void waitUntil(pc::Pc& pc, std::uint64_t deadlineUs) override { show_->waitUntil(pc, deadlineUs); }
    void waitFor(pc::Pc& pc, std::uint64_t nowUs, std::uint64_t waitUs) override { show_->waitFor(pc, nowUs, waitUs); }
    bool waitForKey(pc::Pc& pc, std::optional<std::uint64_t> nextScriptedUs) override {
        return show_->waitForKey(pc, nextScriptedUs);
    }

    // What the capture and mute keys act on, and what follows the show's time; nullptr: none.
    void setHostCommands(HostCommands* commands) { show_->setHostCommands(commands); }
    // Real time on the show's clock goes on from showUs, reached off the window (--start).
    void startClockAt(std::uint64_t showUs) { show_->startClockAt(showUs); }
    // Shows the picture now, due or not.
    void presentNow(pc::Pc& pc) { show_->presentNow(pc); }
    // The picture as last taken from the PC to be shown, and when, on the show's clock.
    LiveShow::TakenPicture takenPicture() const { return show_->takenPicture(); }
    // The window's last size, place and full screen, as the user left them.
    WindowState windowState() const;
    const PresentStats& stats() const { return show_->stats(); }
    void printStats() const { show_->printStats(); }
    // The run ends with this exit code; only the window's teardown is left.
    void ending(int exitCode);

private:
    explicit WindowBackend(std::unique_ptr<SdlWindow> window);

    std::uint64_t monoUs() const override;
    void sleepUntil(std::uint64_t monoUs) override;
    void waitForEvent(std::uint64_t monoUs) override;
    void takeEvents(LiveShow& show, pc::Pc& pc, bool fresh) override;
    std::optional<std::uint16_t> repeatWord(int key) override;
    void looked(const LiveShow& show, std::uint64_t monoUs) override;
    LiveScreen& screen() override;

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<WindowInput> input_;
    std::unique_ptr<LiveShow> show_;
};

}  // namespace rt
