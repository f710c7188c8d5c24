// Stop signals in the middle of a long headless run: SIGINT, SIGTERM, SIGHUP and SIGQUIT end it with
// 255 and complete captures; SIGKILL cannot be caught, so it must leave the file
// that was there before untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/CaptureChecks.h"
#include "support/CaseNames.h"
#include "support/Process.h"
#include "support/UnderWay.h"

using namespace testing_support;

namespace {

// Keys into the breakout and then none, for a whole virtual day.
std::vector<std::string> longRun(const TempDir& dir) {
    return {"--headless", "--keys", "0:space,40000:space", "--max-ms", "86400000", "--trace", dir.path("t.txt"),
            "--wav", dir.path("a.wav"), "--dro", dir.path("a.dro")};
}

struct StopSignalCase {
    const char* name;
    int number;
};

void PrintTo(const StopSignalCase& c, std::ostream* os) { *os << c.name << " (" << c.number << ")"; }

class StopSignal : public testing::TestWithParam<StopSignalCase> {};

TEST_P(StopSignal, EndsWith255AndCompleteCaptures) {
    TempDir dir;
    Process child(loaderCommand(longRun(dir)));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(waitUntilUnderWay(dir, child)) << child.err();
    child.signal(GetParam().number);
    ASSERT_EQ(child.wait(), 255) << child.err();

    EXPECT_EQ(traceProblem(dir.path("t.txt"), 255), "");
    EXPECT_EQ(wavProblem(dir.path("a.wav")), "");
    EXPECT_EQ(droProblem(dir.path("a.dro")), "");
    EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Headless, StopSignal,
                         testing::Values(StopSignalCase{"SIGINT", SIGINT}, StopSignalCase{"SIGTERM", SIGTERM},
                                         StopSignalCase{"SIGHUP", SIGHUP}, StopSignalCase{"SIGQUIT", SIGQUIT}),
                         ByName());

// What ffprobe makes of a video: its duration in seconds, or nothing if it cannot read it.
std::optional<double> videoSeconds(const std::string& path) {
    const RunResult probe = runProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path},
                                       ProcessOptions().withErr(Output::Discard));
    if (probe.exitCode != 0 || probe.out.empty()) return std::nullopt;
    return std::atof(probe.out.c_str());
}

// A recording is fed to the encoder as the run goes; a stop signal still gets a
// finished video under the requested name.
TEST(StopSignalWhileRecording, FinishesTheVideo) {
    TempDir dir;
    auto args = longRun(dir);
    args.insert(args.end(), {"--record", dir.path("v.mkv")});
    Process child(loaderCommand(args));
    ASSERT_TRUE(child.started());
    constexpr std::uintmax_t kSomeFrames = 20'000;  // encoding makes the run slow
    ASSERT_TRUE(waitUntilUnderWay(dir, child, kSomeFrames)) << child.err();
    child.signal(SIGTERM);
    ASSERT_EQ(child.wait(), 255) << child.err();

    EXPECT_EQ(traceProblem(dir.path("t.txt"), 255), "");
    const auto seconds = videoSeconds(dir.path("v.mkv"));
    ASSERT_TRUE(seconds.has_value()) << child.err();
    EXPECT_GT(*seconds, 0.5);
    EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
}

// The temporaries of a killed run stay where they are: they carry the dead run's
// process id, and a later run does not remove them, since it cannot tell a dead
// run's temporary from that of a run still going on beside it.
TEST(KilledRun, LeavesTheOldFilesAndOnlyItsTemporaries) {
    TempDir dir;
    for (const auto& name : {"t.txt", "a.wav", "a.dro"}) std::ofstream(dir.path(name)) << "old " << name;
    Process child(loaderCommand(longRun(dir)));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(waitUntilUnderWay(dir, child)) << child.err();
    child.signal(SIGKILL);
    EXPECT_EQ(child.wait(), 128 + SIGKILL);

    for (const auto& name : {"t.txt", "a.wav", "a.dro"}) {
        EXPECT_TRUE(readFile(dir.path(name)) == std::string("old ") + name) << name;
    }
    const std::string pid = std::to_string(child.pid());
    auto hidden = hiddenFiles(dir.dir());
    std::sort(hidden.begin(), hidden.end());
    EXPECT_EQ(hidden, (std::vector<std::string>{".a.dro.part" + pid, ".a.wav.part" + pid, ".t.txt.part" + pid}));
}

}  // namespace
