/*
 * Keeps a scaled 4:2:0 copy of the latest picture and redoes only the parts that changed. update
 * compares the new picture with the one before, redraw scales a changed rectangle into rgb_, and
 * convert brings the planes up to date from there. Both buffers carry over between calls, so what
 * is not redrawn stays valid from earlier pictures.
 */
#include "runtime/capture/VideoFrame.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace rt {
namespace {

constexpr rt::PixelLayout kRgb{3, 0, 0, 0};

// ITU-R BT.601 at studio range (Y 16-235, Cb and Cr 16-240), the coefficients in 8-bit steps.
std::uint8_t luma(int r, int g, int b) { return static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); }
// The factors add up to zero, so any grey gives 128. Pure blue gives (112 * 255 + 128) >> 8 = 112,
// plus 128 = 240, the top of the range.
std::uint8_t blueDifference(int r, int g, int b) {
    return static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
std::uint8_t redDifference(int r, int g, int b) {
    return static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

}  // namespace

// One byte of luma a pixel and two chroma planes of a quarter each: 960x720 takes 691200 + 2 *
// 172800 = 1036800 bytes. Both sides must be even, as convert works in 2x2 blocks.
VideoFrame::VideoFrame(int width, int height)
    : width_(width),
      height_(height),
      rgb_(static_cast<std::size_t>(width) * height * 3),
      planes_(static_cast<std::size_t>(width) * height * 3 / 2) {}

void VideoFrame::update(std::shared_ptr<const pc::Image> picture) {
    // Pictures are told apart by pointer first, so one must not be altered after it was passed in.
    if (!picture || picture == shown_) return;
    const pc::Image& now = *picture;
    // With no earlier picture of the same size there is nothing to compare with, so the scaler is
    // set up anew and everything drawn.
    if (!shown_ || shown_->width != now.width || shown_->height != now.height) {
        scaler_.configure(now.width, now.height, {0, 0, width_, height_}, rt::ScalingMode::Sharp, false, kRgb);
        redraw(now, {0, 0, now.width, now.height});
        shown_ = std::move(picture);
        return;
    }
    // Bands of rows that changed, each as wide as its changes reach.
    const auto rowBytes = static_cast<std::size_t>(now.width) * 3;
    int top = -1;
    int left = 0;
    int right = 0;
    // One step past the last row, so that a band reaching the bottom is drawn too. If rows 10 to
    // 12 changed, row 13 ends the band with height 3.
    for (int y = 0; y <= now.height; ++y) {
        if (y < now.height) {
            const std::uint8_t* before = shown_->rgb.data() + y * rowBytes;
            const std::uint8_t* after = now.rgb.data() + y * rowBytes;
            if (std::memcmp(after, before, rowBytes) != 0) {
                // Searches from both ends give the first and last differing bytes, and dividing by
                // 3 gives their pixels: bytes 7 to 10 are pixels 2 to 3. memcmp has already found
                // a difference, so both searches stop inside the row.
                const auto [from, ignored] = std::mismatch(after, after + rowBytes, before);
                const auto back = std::mismatch(std::make_reverse_iterator(after + rowBytes), std::make_reverse_iterator(after),
                                                std::make_reverse_iterator(before + rowBytes));
                const int first = static_cast<int>((from - after) / 3);
                const int last = static_cast<int>((back.first.base() - after - 1) / 3);
                left = top < 0 ? first : std::min(left, first);
                right = top < 0 ? last : std::max(right, last);
                if (top < 0) top = y;
                continue;
            }
        }
        if (top >= 0) redraw(now, {left, top, right - left + 1, y - top});
        top = -1;
    }
    shown_ = std::move(picture);
}

void VideoFrame::redraw(const pc::Image& picture, rt::Rect changed) {
    // The rectangle going in counts the picture's pixels; the one the scaler returns counts output
    // pixels, as convert needs.
    convert(scaler_.render(picture, changed, rgb_.data(), width_ * 3));
}

void VideoFrame::convert(rt::Rect area) {
    if (area.empty()) return;
    // Whole 2x2 blocks, each with the chroma of its four pixels' mean colour.
    const int x0 = area.x & ~1;
    const int y0 = area.y & ~1;
    // Starts round down and ends round up to even numbers: x = 5 with w = 4 becomes 4 up to, not
    // including, 10.
    const int x1 = std::min(width_, (area.x + area.w + 1) & ~1);
    const int y1 = std::min(height_, (area.y + area.h + 1) & ~1);
    const auto pixels = static_cast<std::size_t>(width_) * height_;
    std::uint8_t* lumaPlane = planes_.data();
    std::uint8_t* blueDifferencePlane = lumaPlane + pixels;
    std::uint8_t* redDifferencePlane = blueDifferencePlane + pixels / 4;
    const auto rowBytes = static_cast<std::size_t>(width_) * 3;
    for (int y = y0; y < y1; y += 2) {
        const std::uint8_t* upper = rgb_.data() + static_cast<std::size_t>(y) * rowBytes;
        const std::uint8_t* lower = upper + rowBytes;
        std::uint8_t* lumaUpper = lumaPlane + static_cast<std::size_t>(y) * width_;
        std::uint8_t* lumaLower = lumaUpper + width_;
        for (int x = x0; x < x1; ++x) lumaUpper[x] = luma(upper[3 * x], upper[3 * x + 1], upper[3 * x + 2]);
        for (int x = x0; x < x1; ++x) lumaLower[x] = luma(lower[3 * x], lower[3 * x + 1], lower[3 * x + 2]);
        const auto chromaRow = static_cast<std::size_t>(y / 2) * (width_ / 2);
        for (int x = x0 / 2; x < x1 / 2; ++x) {
            // Chroma sample x covers pixels 2x and 2x + 1 of both rows, at three bytes a pixel.
            // Adding 2 before dividing by 4 rounds the mean to nearest.
            const std::uint8_t* a = upper + 6 * x;
            const std::uint8_t* b = lower + 6 * x;
            const int r = (a[0] + a[3] + b[0] + b[3] + 2) / 4;
            const int g = (a[1] + a[4] + b[1] + b[4] + 2) / 4;
            const int bl = (a[2] + a[5] + b[2] + b[5] + 2) / 4;
            blueDifferencePlane[chromaRow + x] = blueDifference(r, g, bl);
            redDifferencePlane[chromaRow + x] = redDifference(r, g, bl);
        }
    }
}

}  // namespace rt
