#pragma once

#include <cstdint>
#include <vector>

#include "runtime/display/ScalingMode.h"
#include "runtime/display/VgaOutput.h"

namespace rt {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const Rect&) const = default;
};

// The largest 4:3 rectangle centred in a width x height area: how a 4:3 monitor
// shows both 320x200 and 720x400 (a mode 13h pixel is 1.2 times taller than wide).
Rect fitFourByThree(int width, int height);

// Where the scaled picture goes: 3 bytes R, G, B, or 32-bit words with the
// channels at these bit positions (the window surface's own layout).
struct PixelLayout {
    int bytesPerPixel = 4;
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
};

// One axis of the scaling: output pixel i blends source pixels a[i] and b[i],
// b weighted weight[i] out of 256.
struct AxisMap {
    std::vector<std::uint16_t> a;
    std::vector<std::uint16_t> b;
    std::vector<std::uint16_t> weight;
    // Per source pixel, the first and last output pixel it reaches (-1: none).
    std::vector<int> firstOut;
    std::vector<int> lastOut;
};

// Sharp: nearest at the largest whole factor, then smooth for the remainder.
AxisMap makeAxisMap(int sourceSize, int outputSize, ScalingMode mode);

// The size of a saved 4:3 picture, as of a recorded video's frames: mode 13h x3 across.
inline constexpr int kFourByThreeWidth = 960;
inline constexpr int kFourByThreeHeight = 720;

// A picture (320x200 or 720x400) as the window shows it at 4:3: sharp scaling, no scanlines.
pc::Image fourByThreePicture(const pc::Image& picture, int width = kFourByThreeWidth, int height = kFourByThreeHeight);

// Scales an RGB picture into a rectangle of a target buffer. The maps are built
// once per layout; a redraw converts only the output pixels a change reaches.
class Scaler {
public:
    void configure(int sourceWidth, int sourceHeight, Rect view, ScalingMode mode, bool scanlines, PixelLayout layout);
    bool configuredFor(int sourceWidth, int sourceHeight, Rect view) const {
        return sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ && view == view_;
    }
    // Redraws the output pixels that show the source rectangle `changed`; returns
    // the target rectangle written (empty when the change reaches no pixel).
    Rect render(const pc::Image& source, Rect changed, std::uint8_t* target, int pitch);
    const Rect& view() const { return view_; }

private:
    void scaleRow(const pc::Image& source, int sourceRow, int x0, int x1, std::uint32_t* line);
    void storeRow(const std::uint32_t* top, const std::uint32_t* bottom, int weight, int intensity, int x0, int x1,
                  std::uint8_t* out);

    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    Rect view_;
    PixelLayout layout_;
    bool wordsAsStored_ = false;  // the target takes our 32-bit words as they are
    AxisMap columns_;
    AxisMap rows_;
    std::vector<std::uint16_t> rowIntensity_;  // 256 = full brightness, per output row
    // Pixels are worked on as 32-bit words, red << 16 | green << 8 | blue, so that one
    // multiply blends two channels at once.
    std::vector<std::uint32_t> sourceWords_;
    std::vector<std::uint32_t> lineA_;
    std::vector<std::uint32_t> lineB_;
    std::vector<std::uint32_t> mixed_;
};

}  // namespace rt
