#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/display/Scaler.h"
#include "runtime/display/VgaOutput.h"

namespace rt {

// A recorded video's picture: the PC's picture at 4:3 as the window shows it (sharp
// scaling, no scanlines), in the 4:2:0 YCbCr that H.264 takes (ITU-R BT.601 at studio
// range, the matrix ffmpeg uses for RGB too). An update redraws only the rows of the PC's
// picture that differ from the one before, and converts only what they reach, so a
// small change costs little however large the frame.
class VideoFrame {
public:
    // Even sizes: a chroma sample covers 2x2 pixels.
    VideoFrame(int width, int height);

    void update(std::shared_ptr<const pc::Image> picture);
    // The Y plane, then Cb, then Cr, each at its own size.
    const std::vector<std::uint8_t>& planes() const { return planes_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void redraw(const pc::Image& picture, rt::Rect changed);
    void convert(rt::Rect area);

    int width_;
    int height_;
    rt::Scaler scaler_;
    std::vector<std::uint8_t> rgb_;  // the scaled picture, 3 bytes a pixel
    std::vector<std::uint8_t> planes_;
    std::shared_ptr<const pc::Image> shown_;
};

}  // namespace rt
