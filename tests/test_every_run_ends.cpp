// A headless run without --max-ms ends 60,000 ms after its last scripted key, even where
// the show polls the keyboard between Delays (the orbit's last stage, the breakout).
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Process.h"

using namespace testing_support;

namespace {

struct Ending {
    const char* name;
    std::vector<std::string> args;
    std::uint64_t earliestEndMs;  // the end comes at the first Delay at or after this
    const char* reason;
};

const std::vector<Ending> kEndings = {
    {"KeysRunOutInTheSnake", {"--keys", "100:enter"}, 60'100, "no-key"},
    {"KeysRunOutInTheBreakout", {"--keys", "0:enter,33000:space"}, 93'000, "no-key"},
    {"MaxMsStillRules", {"--keys", "0:enter", "--max-ms", "70000"}, 70'000, "max-ms"},
};

std::vector<std::string> fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string f; in >> f;) out.push_back(f);
    return out;
}

}  // namespace

TEST(EveryRunEnds, AtTheFirstDelayAtOrAfterItsLimit) {
    for (const Ending& e : kEndings) {
        SCOPED_TRACE(e.name);
        TempDir dir;
        std::vector<std::string> args = {"--headless", "--trace", dir.path("t")};
        args.insert(args.end(), e.args.begin(), e.args.end());
        const auto run = runLoader(args);
        EXPECT_EQ(run.exitCode, 124);
        const auto lines = readLines(dir.path("t"));
        ASSERT_GE(lines.size(), 3u);
        const auto end = fields(lines[lines.size() - 2]);
        ASSERT_EQ(end.size(), 3u);
        EXPECT_EQ(end[0], "end");
        EXPECT_EQ(end[2], e.reason);
        const std::uint64_t endMs = std::stoull(end[1]);
        EXPECT_GE(endMs, e.earliestEndMs);
        // The Delay before the end was called before the limit, so the end is the first one after it.
        std::uint64_t lastDelayMs = 0;
        for (const auto& line : lines) {
            const auto f = fields(line);
            if (f.size() >= 3 && f[0] == "delay") lastDelayMs = std::stoull(f[2]);
        }
        EXPECT_LT(lastDelayMs, e.earliestEndMs);
        EXPECT_EQ(lines.back(), "exit " + end[1] + " 124");
    }
}

TEST(EveryRunEnds, ABareRunSaysTheWarningWaitsForAKey) {
    const auto run = runLoader({"--headless"});
    EXPECT_EQ(run.exitCode, 124);
    EXPECT_NE(run.err.find("run stopped at 0 ms (no-key)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("waits for a key at the warning"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--keys "), std::string::npos) << run.err;
}
