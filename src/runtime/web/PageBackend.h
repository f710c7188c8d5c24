#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/display/ScalingMode.h"
#include "runtime/dos/Backend.h"
#include "runtime/web/PageAudio.h"
#include "runtime/web/PagePresenter.h"
#include "runtime/window/Typematic.h"

namespace rt {

// The page as the runtime's backend: the PC's display on a canvas as a 4:3 monitor shows it,
// the browser's keyboard as the BIOS sees it, and real time that stands still while the show
// is paused. Each Delay sleeps until its deadline (the page's event loop runs meanwhile);
// pictures are drawn at most once a VGA frame and only when something changed.
class PageBackend final : public Backend {
public:
    PageBackend(ScalingMode mode, bool scanlines);

    std::uint64_t nowUs() const override { return showUs(nowMs()); }
    bool clockRunsByItself() const override { return true; }
    std::uint64_t service(pc::Pc& pc) override;
    void waitUntil(pc::Pc& pc, std::uint64_t deadlineUs) override;
    bool waitForKey(pc::Pc& pc, std::optional<std::uint64_t> nextScriptedUs) override;

    // Shows the picture now, due or not.
    void presentNow(const pc::Pc& pc);
    // The show's time 0 is now: what the page did to get ready is not the show's time.
    void startClock();
    PageAudio& audio() { return audio_; }

private:
    static double nowMs();
    std::uint64_t showUs(double pageMs) const;
    double pageMsOf(std::uint64_t showTimeUs) const;
    void pump(pc::Pc& pc);
    void keyDown(pc::Pc& pc, const char* code, int modifiers);
    void runPaused(pc::Pc& pc);
    // Draws the picture if it changed and moves the next frame on; at is a show time.
    void presentFrame(const pc::Pc& pc, std::uint64_t at);
    void sleepUntilShowUs(std::uint64_t wakeUs, bool wakeOnInput);

    PagePresenter presenter_;
    PageAudio audio_;
    Typematic typematic_;
    std::string typematicCode_;  // the key that repeats while held
    int modifiers_ = 0;          // of the last key event, for the repeats
    double startMs_;
    double pausedUs_ = 0;
    bool pauseRequested_ = false;
    std::uint64_t lastPumpUs_ = 0;
    std::uint64_t nextFrameUs_ = 0;
    std::uint64_t lastWaitEndUs_ = 0;
};

}  // namespace rt
