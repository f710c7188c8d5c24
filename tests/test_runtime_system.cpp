/*
 * Checks the runtime's system calls by their effect on a headless machine: random numbers, memory
 * moves, the heap, far memory access, video modes and the palette ports. The calls are free
 * functions that act on the machine most recently set up, so a HeadlessMachine has to exist before
 * the first of them. Tests then read the result back from its surfaces, palette or counters, or
 * from the exit code that run() returns.
 */
#include <gtest/gtest.h>

#include <array>

#include "runtime/dos/Bios.h"
#include "runtime/dos/Crt.h"
#include "runtime/dos/ProgramExit.h"
#include "runtime/dos/System.h"
#include "support/HeadlessMachine.h"

using testing_support::HeadlessMachine;

TEST(Random, FromSeedZeroGivesTheKnownSequence) {
    HeadlessMachine m;
    const std::array<int, 5> expected = {0, 3, 86, 20, 27};
    for (int value : expected) EXPECT_EQ(Random(100), value);
    EXPECT_EQ(Random(0), 0);
}

TEST(Random, RandomizePacksTheTimeOfDay) {
    struct Case {
        std::uint32_t startCs;
        std::uint16_t elapsedMs;
        std::uint32_t seed;
    };
    // The seed's high word is seconds x 256 + hundredths and its low word hours x 256 + minutes.
    // At 12:34:56.78 that is 14414 and 3106. In the second case 129 ms give 12 hundredths, and in
    // the third the day's last hundredth plus two more gives 1.
    const Case cases[] = {
        {((12 * 60 + 34) * 60 + 56) * 100 + 78, 0, (56u * 256 + 78) << 16 | (12u * 256 + 34)},
        {0, 129, (0u * 256 + 12) << 16 | 0u},                           // whole hundredths only
        {rt::kCentisecondsPerDay - 1, 20, (0u * 256 + 1) << 16 | 0u},  // past midnight wraps
    };
    for (const Case& c : cases) {
        rt::MachineConfig config;
        config.startCentiseconds = c.startCs;
        HeadlessMachine m(config);
        Delay(c.elapsedMs);
        Randomize();
        EXPECT_EQ(m.machine.randSeed, c.seed) << c.startCs << " + " << c.elapsedMs;
    }
}

TEST(Move, OverlapsComeOutRightInBothDirections) {
    HeadlessMachine m;
    auto& screen = m.pc().graphics;
    for (int i = 0; i < 10; ++i) screen[static_cast<std::uint16_t>(100 + i)] = static_cast<std::uint8_t>(i + 1);
    // Copying upwards from the start would overwrite offset 103 before it was read, and the bytes
    // 1, 2, 3 would repeat through the target.
    Move({0xA000, 100}, {0xA000, 103}, 10);  // destination above source: copied from the end down
    for (int i = 0; i < 10; ++i) EXPECT_EQ(screen[static_cast<std::uint16_t>(103 + i)], i + 1);
    Move({0xA000, 103}, {0xA000, 100}, 10);  // destination below source
    for (int i = 0; i < 10; ++i) EXPECT_EQ(screen[static_cast<std::uint16_t>(100 + i)], i + 1);
}

TEST(Move, OffsetsWrapWithinTheSegment) {
    HeadlessMachine m;
    auto& screen = m.pc().graphics;
    const FarPtr buffer = GetMem(64000);
    for (int i = 0; i < 90; ++i) Mem(buffer.seg, static_cast<std::uint16_t>(1000 + i)) = static_cast<std::uint8_t>(i + 1);
    // 65500 + 36 is 65536, so the first 36 bytes fill the segment's end and the other 54 land at
    // offsets 0 to 53. Offset 54 must stay untouched.
    Move({buffer.seg, 1000}, {0xA000, 65500}, 90);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(screen[static_cast<std::uint16_t>(65500 + i)], i + 1);
    for (int i = 36; i < 90; ++i) EXPECT_EQ(screen[static_cast<std::uint16_t>(i - 36)], i + 1);
    EXPECT_EQ(screen[54], 0);
}

TEST(GetMem, GivesAClearedBufferOnceAndFailsWith203WhenShort) {
    {
        HeadlessMachine m;
        const FarPtr p = GetMem(64000);
        EXPECT_EQ(p.ofs, 0);
        // The request was for 64000 bytes, yet offsets beyond it up to 65535 can be read and
        // written too.
        EXPECT_EQ(Mem(p.seg, 65535), 0);
        Mem(p.seg, 65535) = 9;
        EXPECT_EQ(Mem(p.seg, 65535), 9) << "every offset of the segment reads back";
    }
    rt::MachineConfig small;
    small.heapBytes = 1000;
    HeadlessMachine m(small);
    const int code = m.run([] {
        GetMem(64000);
        ADD_FAILURE() << "the program should have ended";
    });
    EXPECT_EQ(code, rt::kExitHeapError);
}

TEST(Memory, AccessesOutsideEverySurfaceAreCountedAndGoNowhere) {
    HeadlessMachine m;
    Mem(0xB800, 3999) = 1;
    EXPECT_EQ(m.machine.strayAccesses, 0u);
    // Offset 3999 is the last byte of the 80 x 25 x 2 text screen. This write, the one at 5000 and
    // the one to segment 1234h make the three strays.
    Mem(0xB800, 4000) = 1;
    Mem(0xB800, 5000) = 1;
    Mem(0x1234, 0) = 1;
    EXPECT_EQ(m.machine.strayAccesses, 3u);
    EXPECT_EQ(Mem(0xF000, 0xFA6E + 'A' * 8), 0x30) << "the BIOS font's 'A' starts 30h";
    Mem(0xF000, 0xFA6E + 'A' * 8) = 0;
    EXPECT_EQ(Mem(0xF000, 0xFA6E + 'A' * 8), 0x30) << "ROM stays as it is";
}

TEST(VideoModes, SetTheirSurfacesAndColoursAndLeaveTheOtherAlone) {
    HeadlessMachine m;
    m.pc().graphics[70000 % 65536] = 5;
    m.pc().text.character(3, 3) = 'X';
    SetVideoMode(kMode320x200);
    EXPECT_EQ(m.pc().graphics[70000 % 65536], 0);
    EXPECT_EQ(m.pc().text.character(3, 3), 'X');
    // A reference, not a copy: the checks after the second mode change read the new colours
    // through it.
    const auto& dac = m.pc().dac.colours;
    EXPECT_EQ(dac[6], (pc::Dac::Rgb{42, 21, 0}));
    EXPECT_EQ(dac[16], (pc::Dac::Rgb{0, 0, 0}));
    EXPECT_EQ(dac[31], (pc::Dac::Rgb{63, 63, 63}));
    EXPECT_EQ(dac[22], (pc::Dac::Rgb{20, 20, 20}));
    EXPECT_EQ(dac[23], (pc::Dac::Rgb{24, 24, 24}));
    EXPECT_EQ(dac[32], (pc::Dac::Rgb{0, 0, 63}));
    EXPECT_EQ(dac[255], (pc::Dac::Rgb{0, 0, 0}));

    m.pc().graphics[10] = 7;
    m.pc().dac.colours[100] = {1, 2, 3};
    SetVideoMode(kMode80x25);
    EXPECT_EQ(m.pc().graphics[10], 7);
    EXPECT_EQ(m.pc().text.character(3, 3), 0x20);
    // The fill runs past the 4000 visible bytes to the end of the 4096, and the odd offsets hold
    // the attribute.
    EXPECT_EQ(m.pc().text.bytes[4095], 0x07);
    EXPECT_EQ(dac[20], (pc::Dac::Rgb{42, 21, 0})) << "text colour 6, brown";
    EXPECT_EQ(dac[56], (pc::Dac::Rgb{21, 21, 21}));
    EXPECT_EQ(dac[63], (pc::Dac::Rgb{63, 63, 63}));
    EXPECT_EQ(dac[100], (pc::Dac::Rgb{1, 2, 3})) << "entries 64-255 unchanged";
    EXPECT_EQ(m.pc().cursorColumn, 0);
    EXPECT_EQ(m.pc().cursorRow, 0);
}

TEST(Dac, IndexThenRedGreenBlueAdvancing) {
    HeadlessMachine m;
    PortOut(0x3C8, 5);
    // One index write serves both colours, because the index moves on after each third value. The
    // last value, FFh, keeps its low six bits and becomes 63.
    for (std::uint8_t v : {1, 2, 3, 4, 5, 0xFF}) PortOut(0x3C9, v);
    EXPECT_EQ(m.pc().dac.colours[5], (pc::Dac::Rgb{1, 2, 3}));
    EXPECT_EQ(m.pc().dac.colours[6], (pc::Dac::Rgb{4, 5, 63})) << "6-bit values";
}
