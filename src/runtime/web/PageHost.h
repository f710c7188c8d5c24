#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runtime/display/ScalingMode.h"
#include "runtime/dos/MachineObserver.h"
#include "runtime/realtime/LiveHost.h"
#include "runtime/realtime/LiveShow.h"
#include "runtime/web/PagePlatform.h"

namespace rt {

// Every 64th Delay call and its time, for a comparison with the native program's trace.
class PaceReport final : public MachineObserver {
public:
    void onDelay(const pc::Pc&, std::uint64_t n, std::uint64_t nowUs, std::uint16_t) override;
};

// The page as the host program's live host: the show on real time on the page's platform.
class PageHost final : public LiveHost {
public:
    PageHost(ScalingMode mode, bool scanlines) : platform_(mode, scanlines), show_(platform_) {}

    LiveShow& show() override { return show_; }
    std::unique_ptr<LiveSound> openSound(std::string& warning) override;
    void attach(Machine& machine) override { machine.addObserver(pace_); }
    // What the page did to get ready is not the show's time.
    void starting() override { show_.startClock(); }
    void jumpShown() override;
    std::optional<WindowState> state() const override { return std::nullopt; }
    void ending(const pc::Pc& pc, int exitCode) override;

private:
    PagePlatform platform_;
    LiveShow show_;
    PaceReport pace_;
};

// The page as the host program opens it.
std::unique_ptr<LiveHost> openPage(const WindowOptions& options, std::string& error);

}  // namespace rt
