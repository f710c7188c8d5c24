// Nothing lost: however a run ends, every capture it was asked for is whole and
// in place, no temporary is left behind, and a file that was there before is
// replaced only by a complete one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/CaptureChecks.h"
#include "support/CaseNames.h"
#include "support/Process.h"

using namespace testing_support;

namespace {

// The orbiting dots reach their last stage about 31 s into a run that starts with a
// key at 0; a key at 40 s ends them, the next one ends the breakout.
const std::string kToBreakout = "0:space,40000:space";

struct Ending {
    const char* name;
    std::string keys;
    std::string maxMs;  // empty: none
    int code;
    const char* endLine;  // the reason of the end line, or nullptr
};

void PrintTo(const Ending& ending, std::ostream* os) {
    *os << ending.name << ": keys " << testing::PrintToString(ending.keys);
    if (!ending.maxMs.empty()) *os << ", max-ms " << ending.maxMs;
}

class EveryEnding : public testing::TestWithParam<Ending> {};

TEST_P(EveryEnding, LeavesWholeCapturesAndNoTemporaries) {
    const Ending& ending = GetParam();
    TempDir dir;
    std::vector<std::string> args{"--headless", "--trace", dir.path("t.txt"), "--wav", dir.path("a.wav"),
                                  "--dro", dir.path("a.dro")};
    if (!ending.keys.empty()) args.insert(args.end(), {"--keys", ending.keys});
    if (!ending.maxMs.empty()) args.insert(args.end(), {"--max-ms", ending.maxMs});
    const auto run = runLoader(args);
    ASSERT_EQ(run.exitCode, ending.code) << run.err;

    EXPECT_EQ(traceProblem(dir.path("t.txt"), ending.code), "");
    EXPECT_EQ(wavProblem(dir.path("a.wav")), "");
    EXPECT_EQ(droProblem(dir.path("a.dro")), "");
    EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});

    const auto lines = readLines(dir.path("t.txt"));
    ASSERT_FALSE(lines.empty());
    const bool hasEnd = lines.size() >= 2 && lines[lines.size() - 2].rfind("end ", 0) == 0;
    if (ending.endLine != nullptr) {
        ASSERT_TRUE(hasEnd) << lines.back();
        EXPECT_NE(lines[lines.size() - 2].find(ending.endLine), std::string::npos) << lines[lines.size() - 2];
    } else {
        EXPECT_FALSE(hasEnd) << lines[lines.size() - 2];
    }
}

const Ending kEndings[] = {
    {"EscAtTheWarning", "0:esc", "", 0, nullptr},
    {"BreakAtTheWarning", "0:break", "", 255, nullptr},
    {"NoKeyAtTheWarning", "", "", 124, "no-key"},
    {"MaxMsInPong", "0:space", "3000", 124, "max-ms"},
    {"BreakInPong", "0:space,3000:break", "", 255, nullptr},
    {"MaxMsInTheBreakout", kToBreakout, "45000", 124, "max-ms"},
    {"BreakInTheBreakout", kToBreakout + ",45000:break", "", 255, nullptr},
    {"KeyEndsTheBreakout", kToBreakout + ",45000:space", "", 0, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Run, EveryEnding, testing::ValuesIn(kEndings), ByName());

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A bool, so that a failure does not print a whole binary capture.
bool holds(const std::string& path, const std::string& text) { return readFile(path) == text; }

const std::vector<std::string> kCaptures{"t.txt", "a.wav", "a.dro"};

std::vector<std::string> captureArgs(const TempDir& dir) {
    return {"--trace", dir.path("t.txt"), "--wav", dir.path("a.wav"), "--dro", dir.path("a.dro")};
}

TEST(ExistingCapture, SurvivesAUsageError) {
    TempDir dir;
    for (const auto& name : kCaptures) writeText(dir.path(name), "old " + name);
    auto args = captureArgs(dir);
    args.insert(args.end(), {"--headless", "--keys", "0:esc", "--clock", "24:00:00.00"});
    EXPECT_EQ(runLoader(args).exitCode, 2);
    for (const auto& name : kCaptures) EXPECT_TRUE(holds(dir.path(name), "old " + name)) << name;
    EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
}

TEST(ExistingCapture, IsReplacedByTheCompleteOne) {
    TempDir dir;
    for (const auto& name : kCaptures) writeText(dir.path(name), "old " + name);
    auto args = captureArgs(dir);
    args.insert(args.end(), {"--headless", "--keys", "0:esc"});
    EXPECT_EQ(runLoader(args).exitCode, 0);
    EXPECT_EQ(readLines(dir.path("t.txt")), std::vector<std::string>{"exit 0 0"});
    EXPECT_EQ(wavProblem(dir.path("a.wav")), "");
    EXPECT_EQ(droProblem(dir.path("a.dro")), "");
}

// A disk that fills up mid-run: the capture cannot be completed, so the old file stays
// as it was, the temporary goes, and the user is told which file was not written.
TEST(ExistingCapture, SurvivesACaptureThatCouldNotBeCompleted) {
    TempDir dir;
    for (const auto& name : kCaptures) writeText(dir.path(name), "old " + name);
    auto args = captureArgs(dir);
    args.insert(args.end(), {"--headless", "--keys", kToBreakout, "--max-ms", "45000"});
    constexpr rlim_t kFreeBytes = 4000;  // less than any of the three captures needs
    const RunResult run = runLoader(args, ProcessOptions().withFileSizeLimit(kFreeBytes));
    for (const auto& name : kCaptures) {
        EXPECT_TRUE(holds(dir.path(name), "old " + name)) << name;
        EXPECT_NE(run.err.find(dir.path(name)), std::string::npos) << name << " is not named in: " << run.err;
    }
    EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
}

// stderr read by a program that has already quit (loader ... 2>&1 | head -1): the
// run's messages go nowhere, and its captures are still written.
TEST(ClosedStderr, DoesNotCostTheCaptures) {
    TempDir dir;
    auto args = captureArgs(dir);
    args.insert(args.end(), {"--headless", "--keys", "0:space", "--max-ms", "3000"});
    ASSERT_EQ(runLoader(args, ProcessOptions().withErr(Output::ClosedPipe)).exitCode, 124);
    EXPECT_EQ(traceProblem(dir.path("t.txt"), 124), "");
    EXPECT_EQ(wavProblem(dir.path("a.wav")), "");
    EXPECT_EQ(droProblem(dir.path("a.dro")), "");
    EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
}

}  // namespace

// A normal end whose captures could not all be written is not reported as success.
TEST(ExistingCapture, AnIncompleteCaptureTurnsANormalEndIntoAFailure) {
    TempDir dir;
    auto args = captureArgs(dir);
    args.insert(args.end(), {"--headless", "--keys", "0:esc"});
    // Room for the trace's one line, not for a WAV or DRO header.
    EXPECT_EQ(runLoader(args, ProcessOptions().withFileSizeLimit(20)).exitCode, 1);
    EXPECT_EQ(readLines(dir.path("t.txt")), std::vector<std::string>{"exit 0 1"});
}
