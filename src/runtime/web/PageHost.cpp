/*
 * Connects a run's sound and end to the page's platform, and passes pacing and jump reports to the
 * page's script.
 */
#include "runtime/web/PageHost.h"

#include "runtime/web/PageAudio.h"
#include "runtime/web/PageBridge.h"

namespace rt {

void PaceReport::onDelay(const pc::Pc&, std::uint64_t n, std::uint64_t nowUs, std::uint16_t) {
    if (n % 64 == 0) page_pace(static_cast<double>(n), static_cast<double>(nowUs) / 1000);
}

std::unique_ptr<LiveSound> PageHost::openSound(std::string&) {
    auto audio = std::make_unique<PageAudio>();
    // The platform gets a bare pointer while the caller receives ownership, so ending has to clear
    // it when the run's sound goes.
    platform_.setAudio(audio.get());
    return audio;
}

void PageHost::jumpShown() { page_jump_shown(); }

void PageHost::ending(const pc::Pc& pc, int) {
    show_.presentNow(pc);
    // The sound is the run's, and goes with it.
    platform_.setAudio(nullptr);
}

std::unique_ptr<LiveHost> openPage(const WindowOptions& options, std::string&) {
    return std::make_unique<PageHost>(options.scaling, options.scanlines);
}

}  // namespace rt
