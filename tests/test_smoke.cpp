/*
 * Runs the loader headless with Esc at time 0 and expects a one-line trace and exit code 0.
 */
#include <gtest/gtest.h>

#include "support/Process.h"

using namespace testing_support;

TEST(Headless, EscAtTheWarningEndsAtOnce) {
    TempDir dir;
    const auto run = runLoader({"--headless", "--keys", "0:esc", "--trace", dir.path("t.txt")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readLines(dir.path("t.txt")), std::vector<std::string>{"exit 0 0"});
}
