/*
 * Checks the sound routines by the register writes they send to the OPL chip, and checks the note
 * tables by arithmetic. The fixture puts a recorder between the emulated PC and its chip. Each
 * test calls show code, then compares the recorded writes and status reads, clearing the list
 * between steps so that a comparison covers one call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "adlib/Adlib.h"
#include "adlib/AdlibTables.h"
#include "support/HeadlessMachine.h"
#include "support/OplRecorders.h"

using namespace testing_support;

namespace {

// headless must be declared before ports: the recorder hooks into the machine when built and
// unhooks when destroyed, so the machine has to outlive it. SetUp runs once both exist.
class Adlib : public ::testing::Test {
protected:
    void SetUp() override { show::InitAdlibModule(); }
    HeadlessMachine headless;
    PortRecorder ports{headless.machine};
};

std::vector<RegWrite> concat(std::vector<RegWrite> first, const std::vector<RegWrite>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace

TEST_F(Adlib, PlaySbWaitsSixReadsAfterTheAddressAndThirtyFiveAfterTheData) {
    show::Play_SB(0xA0, 0x41);
    show::Play_SB(0xB0, 0x2E);
    EXPECT_EQ(ports.writes, (std::vector<RegWrite>{{0xA0, 0x41}, {0xB0, 0x2E}}));
    // Between two data writes: 35 reads of the first, 6 of the second.
    EXPECT_EQ(ports.readsBefore, (std::vector<int>{6, 41}));
    // The wait after the last data write has no later write to be counted with, so it is still
    // pending.
    EXPECT_EQ(ports.pendingReads, 35);
}

TEST_F(Adlib, SilencingBeforeAnyToneSetsUpTheChipButLeavesItUninitedForTheFirstTone) {
    show::AdlNoSound();
    EXPECT_EQ(ports.writes, kSetUpWrites);
    EXPECT_FALSE(show::Inited);

    ports.writes.clear();
    show::ADLSound(440);
    EXPECT_EQ(ports.writes, concat(kSetUpWrites, {{0xA0, 0x63}, {0xB0, 0x2E}}));
    EXPECT_TRUE(show::Inited);

    ports.writes.clear();
    show::ADLSound(440);
    EXPECT_EQ(ports.writes, (std::vector<RegWrite>{{0xA0, 0x63}, {0xB0, 0x2E}}));

    ports.writes.clear();
    show::AdlNoSound();
    EXPECT_EQ(ports.writes, kSetUpWrites) << "silencing is the same 14 writes whether or not a tone sounds";
    EXPECT_TRUE(show::Inited);
}

TEST_F(Adlib, AFrequencyAboveTheTableWritesNoNoteButStillInitialises) {
    // 7902 draws no note while 7901 below still does, so the search is for an entry strictly above
    // the frequency.
    show::ADLSound(7902);
    EXPECT_EQ(ports.writes, kSetUpWrites);
    EXPECT_TRUE(show::Inited);
    ports.writes.clear();
    show::ADLSound(1'000'000);
    EXPECT_TRUE(ports.writes.empty());
}

TEST_F(Adlib, ToneSelectionPicksTheFirstNoteAboveTheFrequency) {
    struct Case {
        std::int32_t hz;
        std::uint8_t a0, b0;
    };
    // The cases sit on both sides of table steps: 1328 still selects the entry for 1329, and 1329
    // itself moves on to the next.
    const Case cases[] = {
        {-2'000'000'000, 0xAE, 0x22},  // any negative value: entry 1
        {0, 0xAE, 0x22},     {64, 0xAE, 0x22},   {65, 0x6B, 0x25},   // equal to entry 1 selects entry 2
        {117, 0x87, 0x26},   {123, 0xAE, 0x26},  {131, 0x6B, 0x29},  // the first block change
        {440, 0x63, 0x2E},                                           // entry 35, not 34
        {1245, 0xB0, 0x35},  {1300, 0xB0, 0x35}, {1328, 0xB0, 0x35}, {1329, 0xCA, 0x35},
        {2100, 0x6B, 0x39},  // an asterisk
        {6000, 0x02, 0x3E},  // a paddle "x"
        {7901, 0x87, 0x3E},
    };
    show::ADLSound(7902);  // the first-use set-up, out of the way
    for (const Case& c : cases) {
        ports.writes.clear();
        show::ADLSound(c.hz);
        EXPECT_EQ(ports.writes, (std::vector<RegWrite>{{0xA0, c.a0}, {0xB0, c.b0}})) << c.hz << " Hz";
    }
}

TEST(AdlibTables, OctaveValuesFollowTheirRule) {
    for (std::size_t i = 1; i <= 84; ++i) {
        const int block = static_cast<int>(i + 10) / 12;
        // Adding 12 keeps the remainder positive for entry 1: semitone 11, block 0 and high 2 give
        // 22h. Entry 2 starts block 1 at semitone 0 and gives 25h.
        const int semitone = (static_cast<int>(i) - 2 + 12) % 12;
        const int high = semitone < 6 ? 1 : 2;
        EXPECT_EQ(show::SBOctaves[i], 0x20 + 4 * block + high) << "entry " << i;
    }
}

TEST(AdlibTables, NotesRiseAndEachSoundsAboutAnOctaveBelowItsEntry) {
    for (std::size_t i = 1; i <= 84; ++i) {
        if (i > 1) {
            EXPECT_LT(show::Notes[i - 1], show::Notes[i]) << "entry " << i;
        }
        const int j = static_cast<int>(i - 1) % 12 + 1;
        // The F-number has ten bits: eight from SBNotes, which repeats every 12 entries, and the
        // top two from the octave value.
        const int fnumber = show::SBNotes[static_cast<std::size_t>(j)] | (show::SBOctaves[i] & 0x03) << 8;
        const int block = (show::SBOctaves[i] >> 2) & 0x07;
        // The OPL2 pitch formula. For 440 Hz the pair 63h, 2Eh means F-number 611 in block 3, so
        // 611 * 49716 / 2^17 is about 231.8 Hz.
        const double sounding = fnumber * 49716.0 / (1 << (20 - block));
        // Within 30 cents of half the nominal value (entry 53's 1329 is the furthest off).
        EXPECT_NEAR(1200 * std::log2(sounding / (show::Notes[i] / 2.0)), 0.0, 30.0) << "entry " << i;
    }
}
