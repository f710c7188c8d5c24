/*
 * Checks how the window options on the command line are read: which values are refused and with
 * what message, what accepted values store, and what holds when an option is left out. Most tests
 * call the parser in-process through parse() and look at the outcome, the Options it filled and
 * the message. The last two start the loader as a program, because the help text, the exit code
 * and the trace file can only be seen from outside.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/host/Options.h"
#include "support/Process.h"

using host::Options;
using host::ParseOutcome;

namespace {

// The name goes in as argv[0] before the pointers are collected, since inserting afterwards could
// move the strings they point to. argv has no closing null pointer, so argc is its only bound.
ParseOutcome parse(std::vector<std::string> args, Options& options, std::string& message) {
    args.insert(args.begin(), "loader");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return host::parseOptions(static_cast<int>(argv.size()), argv.data(), options, message);
}

}  // namespace

TEST(WindowOptions, BadValuesNameTheOption) {
    struct Case {
        std::vector<std::string> args;
        std::string messageStart;
    };
    // These sit close to valid values: 101 is one past the range, "sharp " has only a trailing
    // space too many, and "mkv" lacks the dot.
    const Case cases[] = {
        {{"--scaling", "blurry"}, "--scaling: 'blurry' is not one of sharp, nearest, smooth"},
        {{"--scaling", "Sharpest"}, "--scaling: 'Sharpest'"},
        {{"--scaling", "sharp "}, "--scaling: 'sharp '"},
        {{"--volume", "101"}, "--volume: '101' is not a whole number from 0 to 100"},
        {{"--volume", "ten"}, "--volume: 'ten'"},
        {{"--volume", "50%"}, "--volume: '50%'"},
        {{"--record", "show.avi"}, "--record: 'show.avi' must end in .mp4 or .mkv"},
        {{"--record", "mkv"}, "--record: 'mkv' must end in .mp4 or .mkv"},
        {{"--record", ""}, "--record:"},
    };
    for (const Case& c : cases) {
        Options options;
        std::string message;
        EXPECT_EQ(parse(c.args, options, message), ParseOutcome::UsageError) << c.args[0] << " " << c.args[1];
        // rfind from position 0 can match only at the very start, so a message that names the
        // option later on fails, while text after messageStart is free.
        EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << message;
    }
}

TEST(WindowOptions, GoodValues) {
    Options options;
    std::string message;
    ASSERT_EQ(parse({"--scaling", "nearest", "--volume", "0", "--mute", "--fullscreen", "--scanlines", "--record",
                     "out.mp4", "--stats"},
                    options, message),
              ParseOutcome::Run)
        << message;
    EXPECT_EQ(options.scaling, rt::ScalingMode::Nearest);
    EXPECT_EQ(options.volumePercent, 0);
    EXPECT_TRUE(options.mute && options.fullscreen && options.scanlines && options.stats);
    EXPECT_EQ(options.recordPath, "out.mp4");

    Options defaults;
    ASSERT_EQ(parse({}, defaults, message), ParseOutcome::Run);
    EXPECT_EQ(defaults.scaling, rt::ScalingMode::Sharp);
    // Unset differs from the 0 accepted above, so a volume nobody gave cannot be mistaken for
    // silence.
    EXPECT_FALSE(defaults.volumePercent.has_value());
    EXPECT_FALSE(defaults.mute || defaults.fullscreen || defaults.scanlines);
}

// Scaling modes are words, taken in any case as the key names are.
TEST(WindowOptions, ScalingInAnyCase) {
    // Only the case is free: "Sharpest" is refused above, so the whole word must match.
    const struct {
        const char* typed;
        rt::ScalingMode mode;
    } cases[] = {
        {"Sharp", rt::ScalingMode::Sharp},
        {"NEAREST", rt::ScalingMode::Nearest},
        {"sMoOtH", rt::ScalingMode::Smooth},
    };
    for (const auto& c : cases) {
        Options options;
        std::string message;
        ASSERT_EQ(parse({"--scaling", c.typed}, options, message), ParseOutcome::Run) << c.typed << ": " << message;
        EXPECT_EQ(options.scaling, c.mode) << c.typed;
    }
}

TEST(WindowOptions, HelpListsEveryOptionAndKey) {
    const auto help = testing_support::runLoader({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* item : {"--headless", "--keys", "--clock", "--trace", "--wav", "--dro", "--snap", "--max-ms",
                             "--heap-bytes", "--scaling", "--fullscreen", "--scanlines", "--record", "--mute",
                             "--volume", "--stats", "--version", "Ctrl+Break", "Pause", "Alt+Enter", "F11",
                             "Ctrl+F5", "Ctrl+F6", "Ctrl+F7", "Ctrl+F8", "capture/imageNNNN-raw.png"}) {
        EXPECT_NE(help.out.find(item), std::string::npos) << item;
    }
    // -h, which the help offers, is the help.
    const auto shortHelp = testing_support::runLoader({"-h"});
    EXPECT_EQ(shortHelp.exitCode, 0) << shortHelp.err;
    EXPECT_EQ(shortHelp.out, help.out);
    EXPECT_NE(help.out.find("-h,--help"), std::string::npos);
}

TEST(WindowOptions, ABadValueRunsNothing) {
    testing_support::TempDir dir;
    // The trace is asked for properly, so any line in it would mean the run had begun despite the
    // volume of 300.
    const auto run = testing_support::runLoader({"--headless", "--volume", "300", "--trace", dir.path("t.txt")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--volume"), std::string::npos);
    EXPECT_TRUE(testing_support::readLines(dir.path("t.txt")).empty());
}
