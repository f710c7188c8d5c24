// A recorded video's frames: the 4:3 picture in 4:2:0, kept up to date row by row.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "runtime/capture/VideoFrame.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 720;

struct Rgb {
    std::uint8_t r, g, b;
};

std::shared_ptr<pc::Image> picture(int width, int height, Rgb colour) {
    auto image = std::make_shared<pc::Image>();
    image->width = width;
    image->height = height;
    image->rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < image->rgb.size(); i += 3) {
        image->rgb[i] = colour.r;
        image->rgb[i + 1] = colour.g;
        image->rgb[i + 2] = colour.b;
    }
    return image;
}

void paint(pc::Image& image, int x, int y, int w, int h, Rgb colour) {
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            std::uint8_t* pixel = &image.rgb[(static_cast<std::size_t>(row) * image.width + column) * 3];
            pixel[0] = colour.r;
            pixel[1] = colour.g;
            pixel[2] = colour.b;
        }
    }
}

// Y at (x, y), and Cb and Cr of the 2x2 block it is in.
std::array<int, 3> sampleAt(const rt::VideoFrame& frame, int x, int y) {
    const std::vector<std::uint8_t>& planes = frame.planes();
    const std::size_t pixels = static_cast<std::size_t>(kWidth) * kHeight;
    const std::size_t chroma = static_cast<std::size_t>(y / 2) * (kWidth / 2) + x / 2;
    return {planes[static_cast<std::size_t>(y) * kWidth + x], planes[pixels + chroma], planes[pixels + pixels / 4 + chroma]};
}

}  // namespace

// Each colour lands in its own place in each plane: a swapped plane or channel shows here.
TEST(VideoFrame, PrimaryColoursHaveTheirStudioRangeValuesWhereTheyAre) {
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    auto image = picture(320, 200, red);
    paint(*image, 160, 0, 160, 100, green);
    paint(*image, 0, 100, 160, 100, blue);
    paint(*image, 160, 100, 160, 100, white);
    rt::VideoFrame frame(kWidth, kHeight);
    frame.update(image);
    struct Case {
        int x, y;
        std::array<int, 3> ycbcr;
    };
    for (const Case c : {Case{100, 100, {82, 90, 240}}, Case{800, 100, {144, 54, 34}}, Case{100, 600, {41, 240, 110}},
                         Case{800, 600, {235, 128, 128}}}) {
        EXPECT_EQ(sampleAt(frame, c.x, c.y), c.ycbcr) << c.x << "," << c.y;
    }
}

// Redrawing only what changed must give the frame a fresh one makes of the same picture:
// changes at odd places (one pixel, a column, the last row), a block that straddles the rows
// the sharp scaling blends, and the mode switches that redraw it all.
TEST(VideoFrame, UpdatesMatchAFreshFrameOfTheSamePicture) {
    rt::VideoFrame updated(kWidth, kHeight);
    std::shared_ptr<pc::Image> last;
    const auto step = [&](std::shared_ptr<pc::Image> next, const char* what) {
        updated.update(next);
        rt::VideoFrame fresh(kWidth, kHeight);
        fresh.update(next);
        EXPECT_TRUE(updated.planes() == fresh.planes()) << what;
        last = std::move(next);
    };
    struct Paint {
        int x, y, w, h;
        Rgb colour;
    };
    const auto changed = [&](std::initializer_list<Paint> paints) {
        auto next = std::make_shared<pc::Image>(*last);
        for (const Paint& p : paints) paint(*next, p.x, p.y, p.w, p.h, p.colour);
        return next;
    };
    step(picture(320, 200, {10, 20, 30}), "the first picture");
    step(changed({{7, 3, 1, 1, {250, 0, 0}}}), "one pixel");
    step(changed({{319, 0, 1, 200, {0, 250, 0}}}), "the last column");
    step(changed({{0, 199, 320, 1, {0, 0, 250}}}), "the last row");
    step(changed({{33, 4, 5, 2, {200, 200, 0}}}), "across blended rows");
    step(changed({{2, 50, 3, 3, {1, 2, 3}}, {300, 190, 3, 3, {4, 5, 6}}, {150, 51, 2, 1, {7, 8, 9}}}), "three places at once");
    step(picture(720, 400, {0, 0, 170}), "to text mode");
    step(changed({{9 * 40 + 3, 16 * 12 + 5, 1, 1, {255, 255, 85}}}), "a pixel of a text cell");
    step(picture(320, 200, {10, 20, 30}), "back to mode 13h");
}
