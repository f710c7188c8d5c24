/*
 * Starts the loader with scripted keys and checks the finished run from outside, through its exit
 * code, stderr, trace lines and screen snapshots. Each test makes its own TempDir, passes paths in
 * it to runLoader and reads the files after runLoader has returned. Key, snapshot and trace times
 * are milliseconds of the run, so exact values can be expected. A trace closes with an exit line
 * holding time and code, preceded by an end line with the reason when the run was stopped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Process.h"

using namespace testing_support;

namespace {

const std::vector<std::string> kWarning = {
    "If you're in some kind of windowed environment (i.e. not DOS), i strongly",
    "suggest you boot up in DOS mode. I don't mean open up a DOS window, i mean",
    "the real thing. Anyway, if you're in genuine DOS(tm), hit any key but ESC.",
    "Otherwise, hit ESC to exit. The things we coders have to do when we don't",
    "have detection routines... :)",
};

// A text page has two bytes a cell, character then attribute, so row 5 starts at byte 5 * 80 * 2 =
// 800 and the characters are at even offsets. Trailing blanks are cut, which makes an unused row
// compare equal to "".
std::string textRow(const std::string& page, int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) text += page[(row * 80 + column) * 2];
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

TEST(LoaderHeadless, EscAtTheWarningEndsWithNothingElseAndLeavesTheWarning) {
    TempDir dir;
    // The snapshot is due at 5 ms but the run is over at 0, so this also checks that a pending
    // snapshot is still written.
    const auto run = runLoader({"--headless", "--keys", "0:esc", "--trace", dir.path("t"), "--snap",
                                "5:" + dir.path("page.bin")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readLines(dir.path("t")), std::vector<std::string>{"exit 0 0"});
    const std::string page = readFile(dir.path("page.bin"));
    // The 25 rows need 4000 bytes and the page has 4096. This must be an ASSERT, because textRow
    // indexes the page without a bounds check.
    ASSERT_EQ(page.size(), 4096u);
    for (int row = 0; row < 5; ++row) EXPECT_EQ(textRow(page, row), kWarning[row]);
    EXPECT_EQ(textRow(page, 5), "");
    EXPECT_EQ(page[1], 0x07) << "written in the start-up attribute";
}

TEST(LoaderHeadless, AnyOtherKeyGoesOnIntoTheGraphicsAtOnce) {
    TempDir dir;
    runLoader({"--headless", "--keys", "0:enter", "--max-ms", "0", "--trace", dir.path("t")});
    const auto lines = readLines(dir.path("t"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "mode 0 13") << "the waiting key is taken without any wait";
    EXPECT_EQ(lines[lines.size() - 2], "end 0 max-ms");
    EXPECT_EQ(lines.back(), "exit 0 124");
}

TEST(LoaderHeadless, TheWarningWaitsForTheFirstScriptedKey) {
    TempDir dir;
    // Key and limit fall on the same millisecond: the key must still be taken before the limit
    // stops the run.
    const auto run = runLoader({"--headless", "--keys", "4321:up", "--max-ms", "4321", "--trace", dir.path("t")});
    EXPECT_EQ(run.exitCode, 124);
    const auto lines = readLines(dir.path("t"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "mode 4321 13") << "an extended key goes on too";
}

TEST(LoaderHeadless, NoKeyToWaitForEndsTheRun) {
    TempDir dir;
    // With no script no key can ever come, so the wait ends at 0 ms instead of hanging.
    const auto run = runLoader({"--headless", "--trace", dir.path("t")});
    EXPECT_EQ(run.exitCode, 124);
    EXPECT_EQ(readLines(dir.path("t")), (std::vector<std::string>{"end 0 no-key", "exit 0 124"}));
    EXPECT_NE(run.err.find("no-key"), std::string::npos);
}

TEST(LoaderHeadless, CtrlBreakAtTheWarningWritesCaretCAndEnds255) {
    TempDir dir;
    const auto run = runLoader({"--headless", "--keys", "100:break", "--trace", dir.path("t"), "--snap",
                                "200:" + dir.path("page.bin")});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(readLines(dir.path("t")), std::vector<std::string>{"exit 100 255"});
    EXPECT_EQ(textRow(readFile(dir.path("page.bin")), 5), "^C");
}

TEST(LoaderHeadless, NoRoomForTheBufferEndsWith203InGraphicsMode) {
    TempDir dir;
    // One byte short of the 320 * 200 = 64000 a full screen needs. The mode line in the trace
    // shows that graphics mode is set before the allocation fails.
    const auto run = runLoader({"--headless", "--keys", "0:space", "--heap-bytes", "63999", "--trace", dir.path("t")});
    EXPECT_EQ(run.exitCode, 203);
    EXPECT_EQ(readLines(dir.path("t")), (std::vector<std::string>{"mode 0 13", "exit 0 203"}));
    EXPECT_NE(run.err.find("Runtime error 203"), std::string::npos);
}

TEST(LoaderHeadless, SnapshotsShowTheModeAsAPersonSeesIt) {
    TempDir dir;
    runLoader({"--headless", "--keys", "0:enter", "--max-ms", "100", "--snap", "0:" + dir.path("text.png"), "--snap",
               "50:" + dir.path("graphics.png"), "--snap", "50:" + dir.path("graphics.bin")});
    const auto pngSize = [](const std::string& png) {
        // IHDR: width and height, big-endian, at bytes 16..23.
        const auto be = [&](int at) {
            // The casts matter where char is signed: 720 is 0x02D0, and 0xD0 would otherwise widen
            // to a negative number and spoil the upper bytes.
            return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
                   (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
        };
        return std::pair{be(16), be(20)};
    };
    EXPECT_EQ(pngSize(readFile(dir.path("text.png"))), (std::pair{720, 400}));
    EXPECT_EQ(pngSize(readFile(dir.path("graphics.png"))), (std::pair{320, 200}));
    // The raw dump covers the whole 64 KB of video memory, not just the 64000 visible bytes.
    EXPECT_EQ(readFile(dir.path("graphics.bin")).size(), 65536u);
}

TEST(LoaderHeadless, SameOptionsGiveTheSameTrace) {
    TempDir dir;
    const std::vector<std::string> options = {"--headless", "--keys", "10:a,20:b", "--max-ms", "3000", "--clock",
                                              "11:22:33.44"};
    auto first = options;
    first.insert(first.end(), {"--trace", dir.path("1")});
    auto second = options;
    second.insert(second.end(), {"--trace", dir.path("2")});
    runLoader(first);
    runLoader(second);
    EXPECT_EQ(readFile(dir.path("1")), readFile(dir.path("2")));
    // Two empty traces would also compare equal.
    EXPECT_FALSE(readFile(dir.path("1")).empty());
}
