// --scanlines at any window height: every gap between the lines is equally dark, and the
// upper half of each line keeps its full brightness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/display/Scaler.h"

namespace {

constexpr int kWhite = 255;
constexpr double kDimmed = 150.0 / 256;  // a row wholly in a gap

}  // namespace

TEST(Scanlines, EveryGapIsEquallyDarkAtAnyHeight) {
    // Below two rows a line the gaps fall between the 200 double-scanned rows of mode 13h.
    for (const int height : {720, 800, 918, 1000, 1080, 1200, 1371}) {
        const std::int64_t lines = height >= 800 ? 400 : 200;
        const int width = height * 4 / 3;
        for (const auto& [sourceWidth, sourceHeight] : {std::pair{320, 200}, std::pair{720, 400}}) {
            const pc::Image white{sourceWidth, sourceHeight,
                                  std::vector<std::uint8_t>(static_cast<std::size_t>(sourceWidth) * sourceHeight * 3, kWhite)};
            std::vector<std::uint8_t> target(static_cast<std::size_t>(width) * height * 3);
            rt::Scaler scaler;
            scaler.configure(sourceWidth, sourceHeight, {0, 0, width, height}, rt::ScalingMode::Sharp, true, {3, 0, 0, 0});
            scaler.render(white, {0, 0, sourceWidth, sourceHeight}, target.data(), width * 3);

            // In units of 1/(2 x height) line, row y is [2y x lines, 2(y + 1) x lines) and the gap
            // of line k is [(2k + 1) x height, (2k + 2) x height): a row touches at most one gap.
            std::vector<double> gapDarkness(static_cast<std::size_t>(lines), 0.0);
            int darkenedOutsideGaps = 0;
            int unevenAcrossRows = 0;
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = &target[static_cast<std::size_t>(y) * width * 3];
                unevenAcrossRows += std::any_of(row, row + width * 3, [&](std::uint8_t v) { return v != row[0]; });
                const int darkness = kWhite - row[0];
                const std::int64_t end = 2 * (y + 1) * lines;
                // The last gap that begins before the row ends: the largest k with (2k + 1) x height < end.
                const std::int64_t gap = (end + height - 1) / (2 * height) - 1;
                const bool touches = gap >= 0 && 2 * y * lines < (2 * gap + 2) * height;
                if (touches) {
                    gapDarkness[static_cast<std::size_t>(gap)] += darkness;
                } else {
                    darkenedOutsideGaps += darkness != 0;
                }
            }
            const std::string size = std::to_string(sourceWidth) + "x" + std::to_string(sourceHeight) + " at " +
                                     std::to_string(width) + "x" + std::to_string(height);
            EXPECT_EQ(unevenAcrossRows, 0) << size;
            EXPECT_EQ(darkenedOutsideGaps, 0) << size;
            // A gap is half a line high: height / lines / 2 rows at full depth, give or take a
            // level of rounding in each of the (at most 3) rows it touches.
            const double expected = height / (2.0 * lines) * kWhite * (1 - kDimmed);
            const auto [least, most] = std::minmax_element(gapDarkness.begin(), gapDarkness.end());
            EXPECT_NEAR(*least, expected, 3) << size;
            EXPECT_NEAR(*most, expected, 3) << size;
            EXPECT_LE(*most - *least, 3) << size;
        }
    }
}
