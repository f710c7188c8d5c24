#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "data/aqopic.h"
#include "support/Files.h"
#include "support/Process.h"

using namespace testing_support;

namespace {

// With a key at 0 ms the orbit's frame 1999 starts at 27,120 ms and frame 2000, which
// draws the logo, at 27,121 ms.
constexpr int kStopMs = 27130;
constexpr int kLogoLeft = 120;
constexpr int kLogoTop = 70;
constexpr int kLogoDrawnColumns = 93;

struct SnapCase {
    int ms;
    bool logo;
};

constexpr SnapCase kSnapCases[] = {
    {27120, false},  // frame 1999: the rectangle is still black
    {27121, true},   // frame 2000: the snapshot comes at the first dot, after the logo
    {27122, true},
};

}  // namespace

TEST(OrbitLogoSnapshot, ASnapshotFromFrame2000OnHoldsTheWholeLogo) {
    for (const SnapCase& snap : kSnapCases) {
        SCOPED_TRACE("snapshot at " + std::to_string(snap.ms) + " ms");
        TempDir dir;
        const std::string bin = dir.path("screen.bin");
        const auto run = runLoader({"--headless", "--keys", "0:a", "--max-ms", std::to_string(kStopMs), "--snap",
                                    std::to_string(snap.ms) + ":" + bin});
        ASSERT_EQ(run.exitCode, 124) << run.err;
        const std::string screen = readFile(bin);
        ASSERT_EQ(screen.size(), 65536u);
        for (int r = 0; r < 50; ++r) {
            for (int c = 0; c < kLogoDrawnColumns; ++c) {
                const auto pixel = static_cast<std::uint8_t>(screen[(kLogoTop + r) * 320 + kLogoLeft + c]);
                ASSERT_EQ(pixel, snap.logo ? show::aqopic[r][c] : 0) << "logo row " << r << " column " << c;
            }
        }
    }
}
