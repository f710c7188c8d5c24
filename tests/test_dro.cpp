/*
 * Checks the DRO files that rt::DroWriter makes from timed OPL register writes. Three tests send
 * short lists of writes through writeDro, which opens, fills and finishes a writer and reads the
 * file back, and compare the bytes or the delay pairs with values worked out by hand. The last
 * test attaches a writer to a headless machine as an OPL sink, runs two scenes and lets adplay
 * render the capture to a WAV, whose length and loudness are then measured.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "adlib/Adlib.h"
#include "runtime/capture/DroWriter.h"
#include "scenes/showcredits.h"
#include "scenes/textbreakout.h"
#include "support/HeadlessMachine.h"
#include "support/Process.h"
#include "support/WavFile.h"

using namespace testing_support;

namespace {

// Unsigned bytes, so that values from 0x80 up, such as register 0xB0, compare equal to the
// expected list even where char is signed.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::string writeDro(const std::string& path, const std::vector<std::tuple<std::uint64_t, std::uint8_t, std::uint8_t>>& writes,
                     std::uint64_t endUs) {
    rt::DroWriter dro;
    std::string error;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function returning
    // a string cannot do.
    EXPECT_TRUE(dro.open(path, error)) << error;
    for (const auto& [timeUs, reg, value] : writes) dro.oplWrite(timeUs, reg, value);
    EXPECT_TRUE(dro.finish(endUs, error)) << error;
    // dro is still alive here, so it is finish, not the destructor, that must leave the complete
    // file at path.
    return readFile(path);
}

}  // namespace

// Registers get their codes in order of first use, so 0x01, 0xB0 and 0xA0 become 0, 1 and 2, and
// the delay codes follow as 3 and 4. Times count in whole milliseconds, and a delay byte holds the
// length minus one: the pair 3, 1 waits 2 ms. The end at 300,500 us falls in the last write's own
// millisecond, so no delay follows that write.
TEST(DroWriter, WritesTheHeaderCodemapAndPairs) {
    TempDir dir;
    const std::string file = writeDro(dir.path("a.dro"),
                                      {{0, 0x01, 0x20},
                                       {0, 0xB0, 0x11},
                                       {5'000, 0x01, 0x00},
                                       {5'999, 0xA0, 0x41},  // the same millisecond: no delay
                                       {261'000, 0xB0, 0x2E},
                                       {300'000, 0xB0, 0x0E}},
                                      300'500);
    const std::vector<std::uint8_t> expected = {
        'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L',
        2, 0, 0, 0,              // version 2.0
        15, 0, 0, 0,             // pairs, delays included
        0x2C, 0x01, 0, 0,        // 300 ms
        0, 0, 0,                 // OPL2, interleaved, uncompressed
        3, 4,                    // short and long delay codes
        3, 0x01, 0xB0, 0xA0,     // the codemap
        0, 0x20, 1, 0x11,
        3, 1, 3, 2,              // 5 ms: 2 + 3, doubling from the start's 1 ms
        0, 0x00, 2, 0x41,
        3, 5, 3, 11, 3, 23, 3, 47, 3, 95, 3, 69,  // 256 ms: 6 + 12 + 24 + 48 + 96 + 70
        1, 0x2E,
        3, 38,                   // 39 ms
        1, 0x0E,
    };
    EXPECT_EQ(bytesOf(file), expected);
}

TEST(DroWriter, SplitsLongWaitsIntoDelayPairs) {
    // Short delays only, each at most twice the one before (the start counts as 1 ms) and at
    // most 250 ms: the ramp 2, 4, ..., 128, then 250s, then what is left.
    const std::vector<std::uint64_t> ramp = {2, 4, 8, 16, 32, 64, 128};
    struct Case {
        std::uint64_t gapMs;
        std::vector<std::uint64_t> head;
        std::uint64_t longSteps;  // of 250 ms after the head
        std::uint64_t lastMs;     // 0: none
    };
    // For 65,536 ms the ramp covers 254, then 261 steps of 250 cover 65,250, and the last 32
    // complete it. At 504 ms the ramp and one step fit exactly and nothing is left.
    const Case cases[] = {
        {1, {1}, 0, 0},
        {2, {2}, 0, 0},
        {5, {2, 3}, 0, 0},
        {256, ramp, 0, 2},
        {257, ramp, 0, 3},
        {504, ramp, 1, 0},
        {511, ramp, 1, 7},
        {65'536, ramp, 261, 32},
        {70'000, ramp, 278, 246},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::vector<std::uint64_t> expected = c.head;
        expected.insert(expected.end(), c.longSteps, 250);
        // A rest of 0 must give no pair at all: with the length stored minus one, the shortest
        // delay is 1 ms.
        if (c.lastMs != 0) expected.push_back(c.lastMs);
        // One register (code 0): the delay codes are 1 (short) and 2 (long).
        const std::string file = writeDro(dir.path("d.dro"), {{0, 0xB0, 0}, {c.gapMs * 1000, 0xB0, 1}}, c.gapMs * 1000);
        std::vector<std::uint64_t> delays;
        // The data starts at byte 27, after 26 bytes up to the codemap's length and a codemap of
        // one register. The loop skips the first write's pair and stops short of the last one, so
        // what it visits has to be delays.
        for (std::size_t i = 27 + 2; i + 2 < file.size(); i += 2) {
            EXPECT_EQ(file[i], 1) << c.gapMs << " ms, pair " << (i - 27) / 2;
            delays.push_back(static_cast<std::uint8_t>(file[i + 1]) + 1u);
        }
        EXPECT_EQ(delays, expected) << c.gapMs << " ms";
        // Bytes 16 to 19 hold the length in milliseconds and bytes 12 to 15 the number of pairs,
        // here the two writes plus the delays.
        EXPECT_EQ(le32(file, 16), c.gapMs);
        EXPECT_EQ(le32(file, 12), 2 + expected.size());
    }
}

TEST(DroWriter, AWaitGrowsFromTheDelayBeforeIt) {
    // Writes every 20 ms settle on single 20 ms delays within 200 ms of the start; a 1 s wait
    // then doubles up from 20.
    TempDir dir;
    std::vector<std::tuple<std::uint64_t, std::uint8_t, std::uint8_t>> writes;
    for (std::uint64_t ms = 0; ms <= 200; ms += 20) writes.emplace_back(ms * 1000, 0xB0, 0);
    writes.emplace_back(1'200'000, 0xB0, 1);
    const std::string file = writeDro(dir.path("w.dro"), writes, 1'200'000);
    std::vector<std::uint64_t> delays;
    for (std::size_t i = 27 + 2; i < file.size(); i += 2) {
        if (file[i] == 1) delays.push_back(static_cast<std::uint8_t>(file[i + 1]) + 1u);
    }
    // The first four gaps are 2 + 4 + 8 + 6, 12 + 8, 16 + 4 and 8 + 12. After a delay of 12 up to
    // 24 is allowed, so each later gap is a single 20. The last second is 40 + 80 + 160 + 250 +
    // 250 + 220.
    const std::vector<std::uint64_t> expected = {2,  4,  8,  6,  12, 8,  16, 4,   8,   12,  20,
                                                 20, 20, 20, 20, 20, 40, 80, 160, 250, 250, 220};
    EXPECT_EQ(delays, expected);
}

TEST(DroWriter, TheBreakoutsCapturePlaysInAdplay) {
    const char* adplay = "/usr/bin/adplay";
    if (access(adplay, X_OK) != 0) GTEST_SKIP() << "adplay is not installed";
    TempDir dir;
    {
        HeadlessMachine headless(HeadlessMachine::withKeys("3010:a"));
        show::InitAdlibModule();
        rt::DroWriter dro;
        std::string error;
        ASSERT_TRUE(dro.open(dir.path("b.dro"), error)) << error;
        // Attached after the module's setup and before the scenes, so the capture holds what the
        // scenes write and nothing from InitAdlibModule.
        headless.opl.sinks.push_back(&dro);
        show::showcredits();
        show::textbreakout();
        ASSERT_TRUE(dro.finish(headless.machine.nowUs(), error)) << error;
    }
    const RunResult play = runProgram({adplay, "-O", "disk", "-d", dir.path("out.wav"), "-o", "-e", "nuked", "--stereo",
                                       "--16bit", "-f", "49716", dir.path("b.dro")},
                                      ProcessOptions().withOut(Output::Discard));
    EXPECT_EQ(play.exitCode, 0) << play.err;

    const WavFile out = parseWav(readFile(dir.path("out.wav")));
    ASSERT_TRUE(out.valid) << play.err;
    EXPECT_EQ(out.channels, 2);
    // About the capture's 3 s, and the tones are there.
    EXPECT_NEAR(out.samples.size() / 2.0 / 49716, 3.01, 0.1);
    // A silent render could still have the right length, so the loudest sample is checked as well.
    int peak = 0;
    for (const std::int16_t s : out.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 1000);
}
