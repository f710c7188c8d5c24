/*
 * Runs show::runLoader inside the test process on a HeadlessMachine with scripted keys, then
 * inspects the machine and the show globals it leaves behind.
 */
#include <gtest/gtest.h>

#include "loader/globals/Globals.h"
#include "loader/Loader.h"
#include "runtime/dos/ProgramExit.h"
#include "support/HeadlessMachine.h"

using testing_support::HeadlessMachine;

TEST(LoaderSequence, AFullRunEndsInTextModeWithTheUnderlineCursorOnRowNine) {
    // Enter at the warning, a key to end the orbit, a key for the breakout and one more left over.
    HeadlessMachine m(HeadlessMachine::withKeys("0:enter,33000:space,40000:a,40000:b"));
    EXPECT_EQ(m.run(show::runLoader), rt::kExitNormal);
    EXPECT_EQ(m.pc().mode, pc::VideoMode::Text80x25);
    EXPECT_EQ(m.pc().cursorColumn, 0);
    // Rows count from 0, so 8 is the ninth row.
    EXPECT_EQ(m.pc().cursorRow, 8);
    EXPECT_EQ(m.pc().cursorShape, 0x0607);
    EXPECT_TRUE(m.pc().keyboard.empty()) << "the closing steps discard what is left";
    EXPECT_EQ(m.machine.strayAccesses, 0u);
}

TEST(LoaderSequence, EscAtTheWarningTouchesNeitherGraphicsNorPaletteNorSound) {
    HeadlessMachine m(HeadlessMachine::withKeys("0:esc"));
    // A copy, so the comparison after the run is against the old palette and not the live one.
    const auto dacBefore = m.pc().dac.colours;
    EXPECT_EQ(m.run(show::runLoader), rt::kExitNormal);
    EXPECT_EQ(m.pc().mode, pc::VideoMode::Text80x25);
    EXPECT_EQ(m.pc().dac.colours, dacBefore);
    EXPECT_EQ(m.machine.delayCalls, 0u);
    // 27 is the character code of ESC.
    EXPECT_EQ(show::w, 27);
}

TEST(LoaderSequence, TheScanCodeOfAnExtendedKeyAtTheWarningIsDiscardedBeforePong) {
    auto config = HeadlessMachine::withKeys("0:up");
    config.maxMs = 8000;  // well into the first pong round
    HeadlessMachine m(config);
    EXPECT_EQ(m.run(show::runLoader), rt::kExitStopped);
    // Up arrives as two reads, 0 and then scan code 72. If the second were left waiting, pong
    // could take it for input.
    EXPECT_EQ(show::vy, 0) << "the waiting 72 never reached the paddle";
    EXPECT_EQ(show::py, 50);
}
