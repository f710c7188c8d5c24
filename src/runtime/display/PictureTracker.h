#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "runtime/display/Scaler.h"
#include "runtime/display/VgaOutput.h"
#include "runtime/pc/Pc.h"

namespace rt {

// Keeps an RGB copy of what the display shows and says which parts of it
// changed since the last look: rows of mode 13h pixels, runs of text cells.
// A look that finds nothing changed costs one comparison of the memory shown.
class PictureTracker {
public:
    // Brings the picture up to date; the rectangles (in picture pixels) that changed.
    const std::vector<Rect>& update(const pc::Pc& pc, pc::BlinkPhase phase);
    const pc::Image& picture() const { return picture_; }
    // The next update redraws and reports the whole picture.
    void invalidate() { valid_ = false; }

    static constexpr std::size_t kMostRects = 16;

private:
    void updateGraphics(const pc::Pc& pc);
    void updateText(const pc::Pc& pc, pc::BlinkPhase phase);
    void addRect(Rect r);
    void renderAll(const pc::Pc& pc, pc::BlinkPhase phase);

    pc::Image picture_;
    bool valid_ = false;
    pc::VideoMode mode_ = pc::VideoMode::Text80x25;
    std::vector<std::uint8_t> shown_;  // the video memory the picture was made from
    std::array<pc::Dac::Rgb, 256> colours_{};
    int cursorColumn_ = 0;
    int cursorRow_ = 0;
    std::uint16_t cursorShape_ = 0;
    pc::BlinkPhase phase_;
    std::vector<Rect> changed_;
};

}  // namespace rt
