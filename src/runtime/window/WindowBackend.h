#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/realtime/LiveHost.h"
#include "runtime/realtime/LivePlatform.h"
#include "runtime/realtime/LiveShow.h"
#include "runtime/realtime/WindowOptions.h"

namespace rt {

class SdlWindow;
class WindowInput;

// The SDL2 window under the show on real time (LiveShow, which keeps the schedule): the PC's
// display as a 4:3 monitor shows it, the real keyboard as the BIOS sees it, the sound device.
// The window gives the show the monotonic clock, sleeps, SDL's events and the window's surface.
class WindowBackend final : public LiveHost, private LivePlatform {
public:
    // Opens the window; nothing, with the reason in error, when the host has no display.
    static std::unique_ptr<WindowBackend> open(const WindowOptions& options, std::string& error);
    ~WindowBackend() override;

    LiveShow& show() override { return *show_; }
    std::unique_ptr<LiveSound> openSound(std::string& warning) override;
    // The window's last size, place and full screen, as the user left them.
    std::optional<WindowState> state() const override;
    void ending(const pc::Pc& pc, int exitCode) override;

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

// The window as the host program opens it.
std::unique_ptr<LiveHost> openWindow(const WindowOptions& options, std::string& error);

}  // namespace rt
