/*
 * Runs the loader headless with scripted keys, parses the delay lines of its trace and walks them
 * once with a single index. A delay's length tells which scene it belongs to, and start times,
 * frame counts and one screen checksum are compared with fixed values. The checks must stay in
 * this order, because each loop leaves the index on the first delay of the next scene.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/Process.h"

using testing_support::readLines;
using testing_support::runLoader;
using testing_support::TempDir;

namespace {

struct DelayLine {
    std::uint64_t atMs = 0;
    int ms = 0;
    std::string graphicsCrc;
};

std::vector<DelayLine> delays(const std::vector<std::string>& lines) {
    std::vector<DelayLine> out;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string kind;
        std::uint64_t n = 0;
        DelayLine d;
        // The second field is read into n only to step over it. A line of another kind, or one
        // with a field missing, is dropped.
        if (in >> kind && kind == "delay" && in >> n >> d.atMs >> d.ms >> d.graphicsCrc) out.push_back(d);
    }
    return out;
}

std::string crcOfBlackSegment() {
    const std::vector<unsigned char> zeros(65536, 0);
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", ::crc32(::crc32(0L, Z_NULL, 0), zeros.data(), 65536));
    return text;
}

}  // namespace

// The graphics scenes of a run in which no key is pressed during the games, read off the trace.
TEST(GraphicsScenesTrace, RoundsMeltAndOrbitFollowTheirTimetable) {
    TempDir dir;
    const auto run = runLoader({"--headless", "--keys", "0:enter,33000:space", "--trace", dir.path("t.txt"), "--max-ms", "33004"});
    ASSERT_EQ(run.exitCode, 124) << run.err;
    const auto d = delays(readLines(dir.path("t.txt")));
    std::size_t i = 0;
    ASSERT_EQ(d.at(i).ms, 500);
    while (i < d.size() && d[i].ms != 750) ++i;
    ASSERT_EQ(d.at(i).atMs, 500u + 5910u) << "the pong starts when the snake has parked";

    std::vector<int> roundFrames;
    // Each round is one 750 ms delay and its 5 ms frames: 3 × (750 + 155 × 5) + 2 × (750 + 727 ×
    // 5) = 13,345 ms, which leads from 6,410 to 19,755.
    while (i < d.size() && d[i].ms == 750) {
        ++i;
        int frames = 0;
        while (i < d.size() && d[i].ms == 5) ++frames, ++i;
        roundFrames.push_back(frames);
    }
    EXPECT_EQ(roundFrames, (std::vector<int>{155, 155, 155, 727, 727}));

    ASSERT_EQ(d.at(i).ms, 1000);
    EXPECT_EQ(d[i].atMs, 19755u);
    int passes = 0;
    for (++i; i < d.size() && d[i].ms == 1; ++i) ++passes;
    EXPECT_EQ(passes, 175);
    EXPECT_EQ(d.at(i - 1).graphicsCrc, crcOfBlackSegment()) << "the melt has left the screen black";

    ASSERT_EQ(d.at(i).ms, 9) << "the orbit's first frame";
    EXPECT_EQ(d[i].atMs, 20930u);
    std::uint64_t lastOrbitMs = 0;
    for (; i < d.size() && d[i].atMs < 33000; ++i) lastOrbitMs = d[i].atMs;
    // That is 32,999, the last delay to start before the key.
    EXPECT_EQ(lastOrbitMs, 20930u + 11239u + 5 * 166) << "the key at 33,000 ms ends stage 7";
}
