#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/display/ScalingMode.h"
#include "runtime/realtime/LivePlatform.h"
#include "runtime/realtime/LiveShow.h"
#include "runtime/web/PageAudio.h"
#include "runtime/web/PagePresenter.h"

namespace rt {

// The page under the show on real time (LiveShow): the page's clock (performance.now()), its
// sleeps through the page's event loop, the browser's keyboard and visibility, the canvas, and
// the register writes handed to the audio worklet as the show waits.
class PagePlatform final : public LivePlatform {
public:
    PagePlatform(ScalingMode mode, bool scanlines) : presenter_(mode, scanlines) {}

    std::uint64_t monoUs() const override;
    void sleepUntil(std::uint64_t monoUs) override;
    void waitForEvent(std::uint64_t monoUs) override;
    void takeEvents(LiveShow& show, pc::Pc& pc, bool fresh) override;
    std::optional<std::uint16_t> repeatWord(int key) override;
    void looked(const LiveShow& show, std::uint64_t monoUs) override;
    LiveScreen& screen() override { return presenter_; }

    // Where the show's sound goes, once it is open; nullptr: nowhere.
    void setAudio(PageAudio* audio) { audio_ = audio; }

private:
    void flushAudio() {
        if (audio_ != nullptr) audio_->flush();
    }

    PagePresenter presenter_;
    PageAudio* audio_ = nullptr;
    std::string lastCode_;  // the key pressed last, which repeats while held
    int modifiers_ = 0;     // of the last key event, for the repeats
    bool shownPaused_ = false;
};

}  // namespace rt
