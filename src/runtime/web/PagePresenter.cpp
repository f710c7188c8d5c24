/*
 * Keeps an RGBA copy of the whole canvas and brings it up to date from the tracker's changed
 * rectangles. After a relayout the buffer is rebuilt and sent in one piece; otherwise just the
 * scaled rectangles go to the page.
 */
#include "runtime/web/PagePresenter.h"

#include <algorithm>
#include <cstring>

#include "runtime/web/PageBridge.h"

namespace rt {
namespace {

// The canvas takes bytes R, G, B, A: little-endian words with red lowest, alpha highest.
constexpr PixelLayout kCanvasLayout{4, 0, 8, 16};
constexpr std::uint32_t kOpaque = 0xFF000000u;

// The scaler writes no alpha; the canvas shows only opaque pixels.
void makeOpaque(std::uint8_t* rgba, int width, Rect r) {
    for (int y = r.y; y < r.y + r.h; ++y) {
        // Rows are as wide as the canvas, not the rectangle: at width 100, x 5, y 2 the offset is
        // 820 bytes.
        std::uint8_t* row = rgba + (static_cast<std::size_t>(y) * width + r.x) * 4;
        for (int x = 0; x < r.w; ++x) row[x * 4 + 3] = 0xFF;
    }
}

}  // namespace

void PagePresenter::layOut() {
    page_canvas_size(&width_, &height_);
    // Keeps a canvas of no size from giving an empty buffer or a zero extent to fit the picture
    // into.
    width_ = std::max(width_, 1);
    height_ = std::max(height_, 1);
    rgba_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
    for (std::size_t i = 0; i < rgba_.size(); i += 4) std::memcpy(&rgba_[i], &kOpaque, 4);
    view_ = fitFourByThree(width_, height_);
    // The buffer is black again, so what the tracker counts as drawn no longer holds.
    tracker_.invalidate();
    layoutDirty_ = false;
}

LiveScreen::Result PagePresenter::present(const pc::Pc& pc, pc::BlinkPhase phase, std::uint64_t) {
    // Read before layOut clears the flag, since the rest of the call depends on it.
    const bool whole = layoutDirty_;
    if (whole) layOut();
    const std::vector<Rect>& changed = tracker_.update(pc, phase);
    if (changed.empty() && !whole) return Result::Unchanged;
    const pc::Image& picture = tracker_.picture();
    if (!scaler_.configuredFor(picture.width, picture.height, view_)) {
        scaler_.configure(picture.width, picture.height, view_, mode_, scanlines_, kCanvasLayout);
    }
    for (const Rect& r : changed) {
        const Rect out = scaler_.render(picture, r, rgba_.data(), width_ * 4);
        if (out.empty()) continue;
        makeOpaque(rgba_.data(), width_, out);
        // For a whole drawing the copy below covers every rectangle, and the black borders that
        // none of them includes.
        if (!whole) page_present(rgba_.data(), width_, height_, out.x, out.y, out.w, out.h);
    }
    if (whole) page_present(rgba_.data(), width_, height_, 0, 0, width_, height_);
    return Result::Shown;
}

}  // namespace rt
