// Output files as every system must write them, whatever its own file calls do: a long path in the
// system's own spelling, a second run replaces the first's files, two existing files stay two
// outputs, standard output takes the bytes as they are (no CR LF), and a name outside ASCII is
// the name the file gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Process.h"

using namespace testing_support;

namespace {

const std::vector<std::string> kShortRun = {"--headless", "--keys", "0:enter", "--max-ms", "3000"};

std::vector<std::string> shortRunWith(std::vector<std::string> outputs) {
    std::vector<std::string> args = kShortRun;
    args.insert(args.end(), outputs.begin(), outputs.end());
    return args;
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The trace of the short run, written where nothing is in the way.
std::string plainTrace() {
    TempDir dir;
    const RunResult run = runLoader(shortRunWith({"--trace", dir.path("t.trace")}));
    EXPECT_EQ(run.exitCode, 124) << run.err;
    return readFile(dir.path("t.trace"));
}

// The path as the program's own system spells it: run by an emulator (LOADER_EMULATOR, Wine), the
// Windows path of drive Z:, which Wine maps to /, with backslashes.
std::string systemSpelling(const std::string& path) {
    const char* emulator = std::getenv("LOADER_EMULATOR");
    if (emulator == nullptr || *emulator == '\0') return path;
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

TEST(OutputsByName, ALongPathInTheSystemsOwnSpellingIsWrittenWhereItSays) {
    TempDir dir;
    // Past Windows' 260 characters of MAX_PATH.
    std::string folder = dir.dir();
    for (const char part : {'a', 'b', 'c'}) {
        folder += "/" + std::string(100, part);
        std::filesystem::create_directory(folder);
    }
    const RunResult run =
        runLoader(shortRunWith({"--trace", systemSpelling(folder + "/t.trace"), "--wav", systemSpelling(folder + "/a.wav")}));
    ASSERT_EQ(run.exitCode, 124) << run.err;
    EXPECT_EQ(readFile(folder + "/t.trace"), plainTrace());
    EXPECT_TRUE(sizeOf(folder + "/a.wav").has_value());
    EXPECT_EQ(hiddenFiles(folder), std::vector<std::string>{});
}

TEST(OutputsByName, ASecondRunReplacesTheFilesOfTheFirst) {
    TempDir dir;
    const std::string trace = dir.path("t.trace");
    const std::string wav = dir.path("a.wav");
    writeText(trace, "an older trace\n");
    for (int run = 1; run <= 2; ++run) {
        const RunResult result = runLoader(shortRunWith({"--trace", trace, "--wav", wav}));
        ASSERT_EQ(result.exitCode, 124) << "run " << run << ": " << result.err;
    }
    EXPECT_EQ(readFile(trace), plainTrace());
    EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
}

TEST(OutputsByName, TwoFilesAlreadyThereAreTwoOutputs) {
    TempDir dir;
    for (const char* name : {"t.trace", "a.wav", "a.dro"}) writeText(dir.path(name), "old\n");
    const RunResult run =
        runLoader(shortRunWith({"--trace", dir.path("t.trace"), "--wav", dir.path("a.wav"), "--dro", dir.path("a.dro")}));
    ASSERT_EQ(run.exitCode, 124) << run.err;
    EXPECT_EQ(readFile(dir.path("t.trace")), plainTrace());
}

TEST(OutputsByName, StandardOutputTakesTheTraceByteForByte) {
    const RunResult run = runLoader(shortRunWith({"--trace", "/dev/stdout"}));
    ASSERT_EQ(run.exitCode, 124) << run.err;
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    EXPECT_EQ(run.out, plainTrace());
}

TEST(OutputsByName, MessagesEndTheirLinesWithLineFeedsOnly) {
    const RunResult run = runLoader({"--headless", "--max-ms", "soon"});
    ASSERT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find('\n'), std::string::npos);
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
}

TEST(OutputsByName, ANameOutsideAsciiIsTheNameTheFileGets) {
    TempDir dir;
    const std::string folder = dir.path("Grüße ✓");
    std::filesystem::create_directory(folder);
    const std::string trace = folder + "/音楽 Ωmega.trace";
    const RunResult run = runLoader(shortRunWith({"--trace", trace, "--wav", folder + "/ça.wav"}));
    ASSERT_EQ(run.exitCode, 124) << run.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ça.wav", "音楽 Ωmega.trace"}));
    EXPECT_EQ(readFile(trace), plainTrace());
}

}  // namespace
