/*
 * Plays key scripts, written as milliseconds:key, into a headless machine and checks what
 * KeyPressed and ReadKey make of them. Time is the machine's own clock: Delay moves it on, and so
 * does a wait for a scripted key, so nowMs() shows whether a call waited. Two empty polls in a row
 * are free, but a third counts as a wait, as does ReadKey with nothing buffered. A wait with no
 * key left ends the program, and run() returns its exit code.
 */
#include <gtest/gtest.h>

#include "runtime/dos/Crt.h"
#include "runtime/dos/KeyScript.h"
#include "runtime/dos/ProgramExit.h"
#include "support/HeadlessMachine.h"

using testing_support::HeadlessMachine;

TEST(Keyboard, ExtendedKeyGivesZeroThenItsScanCode) {
    HeadlessMachine m(HeadlessMachine::withKeys("0:up,0:down,0:f10,0:a"));
    ASSERT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_TRUE(KeyPressed()) << "the scan code still waits";
    EXPECT_EQ(ReadKey(), 72);
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_EQ(ReadKey(), 80);
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_EQ(ReadKey(), 68);
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_FALSE(KeyPressed());
}

TEST(Keyboard, BufferHoldsFifteenKeysAndDropsTheRest) {
    std::string script;
    // The script becomes 0:a,0:b and so on to 0:t, twenty keys due at once. The buffer keeps the
    // first fifteen, a to o, so p to t are lost and no older key is pushed out.
    for (int i = 0; i < 20; ++i) script += std::string(script.empty() ? "" : ",") + "0:" + char('a' + i);
    HeadlessMachine m(HeadlessMachine::withKeys(script));
    ASSERT_TRUE(KeyPressed());
    EXPECT_EQ(m.pc().keyboard.size(), 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(ReadKey(), 'a' + i);
    EXPECT_FALSE(KeyPressed());
}

TEST(Keyboard, KeyPressedNeitherWaitsNorConsumes) {
    HeadlessMachine m(HeadlessMachine::withKeys("0:x"));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 'x');
    EXPECT_FALSE(KeyPressed());
    EXPECT_FALSE(KeyPressed()) << "two empty polls in a row are not a wait";
    EXPECT_EQ(m.machine.nowMs(), 0u);
}

TEST(Keyboard, ThirdEmptyPollInARowWaitsForTheNextScriptedKey) {
    HeadlessMachine m(HeadlessMachine::withKeys("700:z"));
    EXPECT_FALSE(KeyPressed());
    EXPECT_FALSE(KeyPressed());
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(m.machine.nowMs(), 700u);
    EXPECT_EQ(ReadKey(), 'z');
}

TEST(Keyboard, AnotherCallBetweenPollsIsNoWait) {
    HeadlessMachine m(HeadlessMachine::withKeys("700:z"));
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(KeyPressed());
        EXPECT_FALSE(KeyPressed());
        // Even a Delay of zero starts the count of empty polls afresh. Without that, the first
        // poll of the second round would be the third in a row and move the clock to 700.
        Delay(0);
    }
    EXPECT_EQ(m.machine.nowMs(), 0u);
}

TEST(Keyboard, ReadKeyOnAnEmptyBufferWaitsAtOnce) {
    HeadlessMachine m(HeadlessMachine::withKeys("250:q"));
    EXPECT_EQ(ReadKey(), 'q');
    EXPECT_EQ(m.machine.nowMs(), 250u);
}

TEST(Keyboard, ScriptedKeyArrivesOnceTheClockReachesIt) {
    HeadlessMachine m(HeadlessMachine::withKeys("30:k"));
    Delay(29);
    EXPECT_FALSE(KeyPressed());
    Delay(1);
    EXPECT_TRUE(KeyPressed());
}

TEST(Keyboard, WaitingWithNoKeyLeftEndsTheRun) {
    HeadlessMachine m(HeadlessMachine::withKeys("0:a"));
    EXPECT_EQ(ReadKey(), 'a');
    const int code = m.run([] {
        ReadKey();
        ADD_FAILURE() << "the program should have ended";
    });
    EXPECT_EQ(code, rt::kExitStopped);
}

TEST(Keyboard, CtrlBreakIsSeenByKeyPressedAndEndsTheNextReadKey) {
    HeadlessMachine m(HeadlessMachine::withKeys("0:break"));
    EXPECT_TRUE(KeyPressed());
    // KeyPressed reports the break but leaves it pending, so it is this ReadKey that ends the
    // program.
    const int code = m.run([] {
        ReadKey();
        ADD_FAILURE() << "the program should have ended";
    });
    EXPECT_EQ(code, rt::kExitBreak);
}

TEST(KeyNames, NamesInAnyCaseAndCharactersAsThemselves) {
    struct Case {
        const char* typed;
        const char* same;  // the name it stands for, or the character that must differ from it
        bool equal;
    };
    const Case cases[] = {
        {"ESC", "esc", true},   {"Enter", "enter", true}, {"F10", "f10", true},  {"Break", "break", true},
        {"COMMA", "comma", true}, {"H", "h", false},       {"Q", "q", false},
    };
    for (const Case& c : cases) {
        const auto typed = rt::keyByName(c.typed);
        const auto other = rt::keyByName(c.same);
        ASSERT_TRUE(typed && other) << c.typed;
        // Two keys count as the same when both the code and the break flag agree. Single letters
        // keep their case, so H and h must differ.
        EXPECT_EQ(typed->code == other->code && typed->ctrlBreak == other->ctrlBreak, c.equal) << c.typed;
    }
    EXPECT_FALSE(rt::keyByName("F0").has_value());
    EXPECT_FALSE(rt::keyByName("Escape").has_value());
}
