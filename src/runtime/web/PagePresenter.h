#pragma once

#include <cstdint>
#include <vector>

#include "runtime/display/PictureTracker.h"
#include "runtime/display/Scaler.h"
#include "runtime/display/ScalingMode.h"
#include "runtime/pc/Pc.h"
#include "runtime/realtime/LiveScreen.h"

namespace rt {

// Draws the PC's display on the page's canvas as the window does: the picture at 4:3 in the
// middle, black around it, and after the first time only what changed (mode 13h rows, runs
// of text cells), copied to the canvas as the rectangles it covers. A picture is drawn whole
// in one call: a page's drawing is a copy, far shorter than a frame.
class PagePresenter final : public LiveScreen {
public:
    PagePresenter(ScalingMode mode, bool scanlines) : mode_(mode), scanlines_(scanlines) {}

    Result present(const pc::Pc& pc, pc::BlinkPhase phase, std::uint64_t limitUs = kNoLimit) override;
    bool busy() const override { return false; }
    // The canvas changed size: the next present draws all of it.
    void relayout() override { layoutDirty_ = true; }
    const pc::Image& picture() const override { return tracker_.picture(); }

private:
    void layOut();

    ScalingMode mode_;
    bool scanlines_;
    bool layoutDirty_ = true;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgba_;
    Rect view_;
    PictureTracker tracker_;
    Scaler scaler_;
};

}  // namespace rt
