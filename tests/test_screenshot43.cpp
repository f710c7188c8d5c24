// The 4:3 picture Ctrl+F5 saves beside the raw one: 960x720 for both modes, sharp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/display/Scaler.h"

namespace {

// Flat blocks of blockW x blockH pixels, each a colour of its own.
pc::Image blocks(int width, int height, int blockW, int blockH) {
    pc::Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Block row x 1000 + block column gives each block its own number, as no picture here
            // has 1000 blocks across. The colour depends on that number alone, so each pixel of a
            // block gets the same one and each run the same picture.
            unsigned seed = static_cast<unsigned>((y / blockH) * 1000 + x / blockW) * 2654435761u;
            for (int c = 0; c < 3; ++c) {
                // Another generator step per channel, so that red, green and blue differ and a
                // mixed-up channel would show.
                seed = seed * 1103515245u + 12345u;
                image.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] = static_cast<std::uint8_t>(seed >> 16);
            }
        }
    }
    return image;
}

int channel(const pc::Image& image, int x, int y, int c) {
    return image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 + c];
}

// The source pixels on either side of an output pixel's centre along one axis.
std::pair<int, int> around(int out, int outSize, int sourceSize) {
    // Pixel centres lie at halves, hence the + 0.5 and - 0.5. With 960 columns from 320, column 4
    // gives 4.5 / 3 - 0.5 = 1, so its neighbours are 1 and 2. Column 0 gives -0.33, which the
    // clamp lifts to 0.
    const double u = (out + 0.5) * sourceSize / outSize - 0.5;
    const int a = std::clamp(static_cast<int>(std::floor(u)), 0, sourceSize - 1);
    // At the far edge both neighbours are the last pixel: column 959 gives 319 and 319.
    return {a, std::min(a + 1, sourceSize - 1)};
}

}  // namespace

TEST(FourByThreePicture, BothModesFill960x720WithTheirOwnColours) {
    struct Case {
        int width, height, blockW, blockH;
    };
    // Mode 13h pixels of their own, and text cells of a flat colour each.
    for (const Case c : {Case{320, 200, 1, 1}, Case{720, 400, 9, 16}}) {
        const pc::Image raw = blocks(c.width, c.height, c.blockW, c.blockH);
        const pc::Image scaled = rt::fourByThreePicture(raw);
        ASSERT_EQ(scaled.width, 960);
        ASSERT_EQ(scaled.height, 720);
        ASSERT_EQ(scaled.rgb.size(), 960u * 720 * 3);
        int outside = 0;
        int blurredInsideABlock = 0;
        for (int y = 0; y < 720; ++y) {
            const auto [y0, y1] = around(y, 720, c.height);
            for (int x = 0; x < 960; ++x) {
                const auto [x0, x1] = around(x, 960, c.width);
                for (int ch = 0; ch < 3; ++ch) {
                    const int corners[] = {channel(raw, x0, y0, ch), channel(raw, x1, y0, ch), channel(raw, x0, y1, ch),
                                           channel(raw, x1, y1, ch)};
                    const int lo = *std::min_element(std::begin(corners), std::end(corners));
                    const int hi = *std::max_element(std::begin(corners), std::end(corners));
                    const int got = channel(scaled, x, y, ch);
                    // A blend of the four surrounding pixels can't leave their range, whatever the
                    // weights. This holds for a sharp scaler without fixing its exact formula.
                    outside += got < lo || got > hi;
                    // Where the four agree there is nothing to blend, so even a rounding error of
                    // one level counts.
                    blurredInsideABlock += lo == hi && got != lo;
                }
            }
        }
        EXPECT_EQ(outside, 0) << c.width << "x" << c.height << ": channels outside the source pixels around them";
        EXPECT_EQ(blurredInsideABlock, 0) << c.width << "x" << c.height << ": flat areas changed";
    }
}

TEST(FourByThreePicture, Mode13hIsThreeWholeColumnsAPixelAndSharpRows) {
    const pc::Image raw = blocks(320, 200, 1, 1);
    const pc::Image scaled = rt::fourByThreePicture(raw);
    int wrong = 0;
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 960; x += 3) {
            for (int ch = 0; ch < 3; ++ch) {
                wrong += channel(scaled, x + 1, y, ch) != channel(scaled, x, y, ch);
                wrong += channel(scaled, x + 2, y, ch) != channel(scaled, x, y, ch);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "output pixels of one source column differ";
    // 3.6 output rows a line: the one at each line's centre is that line itself, not a blend.
    for (int sy = 0; sy < 200; ++sy) {
        const int y = static_cast<int>((sy + 0.5) * 3.6);
        for (int x = 0; x < 960; ++x) {
            // Three output columns share a source column, so x / 3 finds it.
            for (int ch = 0; ch < 3; ++ch) wrong += channel(scaled, x, y, ch) != channel(raw, x / 3, sy, ch);
        }
    }
    EXPECT_EQ(wrong, 0) << "rows at the lines' centres are not the lines";
}
