// The way every test starts a program: a stream or a limit that silently did not
// reach the child would let the tests that rely on it pass without testing anything.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/Process.h"

using namespace testing_support;

// The parent first takes on a variable and an ignored SIGINT that a child would normally inherit;
// each case then runs a small command whose exit code and output show what reached it.
TEST(Process, HandsTheChildItsStreamsEnvironmentAndLimits) {
    TempDir dir;
    ::setenv("LOADER_TEST_SETTING", "old", 1);
    // As a test runner started in the background leaves it.
    const auto interrupt = std::signal(SIGINT, SIG_IGN);
    // exitCode is as runProgram() reports it: the child's own, 128 plus the signal's number when
    // one ended it (SIGTERM, 15, gives 143), or -1 when there is no such program.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        ProcessOptions options;
        int exitCode;
        std::string out;
    };
    // Reaches the sh scripts as $0. Both limit cases write ten bytes to it under a limit of 4; the
    // redirection empties it first, so the second case counts 4 bytes of its own.
    const std::string file = dir.path("limited");
    const Case cases[] = {
        {"an extra entry replaces the one of its name",
         {"grep", "-zc", "^LOADER_TEST_SETTING=", "/proc/self/environ"},
         ProcessOptions().withEnv("LOADER_TEST_SETTING=new"),
         0,
         "1\n"},
        {"an extra entry's value", {"sh", "-c", "echo \"$LOADER_TEST_SETTING\""},
         ProcessOptions().withEnv("LOADER_TEST_SETTING=new"), 0, "new\n"},
        {"stdin is /dev/null unless given", {"cat"}, {}, 0, ""},
        {"stdin from text", {"cat"}, ProcessOptions().withInput("typed\n"), 0, "typed\n"},
        {"stdout discarded", {"sh", "-c", "echo lost"}, ProcessOptions().withOut(Output::Discard), 0, ""},
        {"stderr into a pipe nobody reads: SIGPIPE", {"sh", "-c", "echo x >&2; echo survived"},
         ProcessOptions().withErr(Output::ClosedPipe), 128 + 13, ""},
        {"killed by a signal", {"sh", "-c", "kill -TERM $$"}, {}, 128 + 15, ""},
        {"no signal blocked or ignored", {"grep", "-E", "^Sig(Blk|Ign):", "/proc/self/status"}, {}, 0,
         "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n"},
        {"a write past the file size limit raises SIGXFSZ, as after ulimit -f",
         {"sh", "-c", "printf 0123456789 >\"$0\"; echo survived", file},
         ProcessOptions().withFileSizeLimit(4),
         128 + SIGXFSZ,
         ""},
        {"a write past the file size limit fails where SIGXFSZ is ignored",
         {"sh", "-c", "trap '' XFSZ; printf 0123456789 >\"$0\"; echo $?; wc -c <\"$0\"", file},
         ProcessOptions().withFileSizeLimit(4),
         0,
         "1\n4\n"},
        {"a program that is not there", {"no-such-program-for-loader-tests"}, {}, -1, ""},
    };
    // EXPECT, not ASSERT: a failed case must not skip the others, nor the restoring of SIGINT and
    // the variable below.
    for (const Case& c : cases) {
        const RunResult run = runProgram(c.args, c.options);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.name;
    }
    std::signal(SIGINT, interrupt);
    ::unsetenv("LOADER_TEST_SETTING");
}

TEST(Process, StartedWithoutWaitingCanBeSignalledAndIsKilledAtTheEnd) {
    // Ten minutes outlasts the test, so the end seen by wait() comes from the signal.
    Process sleeper({"sleep", "600"});
    ASSERT_TRUE(sleeper.started());
    EXPECT_FALSE(sleeper.ended());
    sleeper.signal(SIGTERM);
    EXPECT_EQ(sleeper.wait(), 128 + SIGTERM);
    EXPECT_TRUE(sleeper.ended());

    pid_t pid = 0;
    {
        Process left({"sleep", "600"});
        pid = left.pid();
    }
    // Signal 0 sends nothing and only asks whether the pid exists. A killed child not yet waited
    // for would still count, so the destructor has to reap it as well.
    EXPECT_NE(::kill(pid, 0), 0) << "the child outlived its Process";
}
