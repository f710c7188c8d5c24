/*
 * Checks the WAV and DRO captures at two levels. The WavRender tests feed register writes straight
 * to the renderers and compare the resulting file with samples generated by hand or by a second
 * renderer. The WavAndDroFiles tests run the loader with command-line options and inspect its exit
 * code and what it leaves on disk. Expected lengths come from the run's end time through sampleOf,
 * so a renderer has to be finished with that time before its file is read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "adlib/Adlib.h"
#include "runtime/capture/BackgroundWavRender.h"
#include "runtime/sound/Opl2Chip.h"
#include "runtime/sound/OplRenderer.h"
#include "runtime/capture/WavRender.h"
#include "scenes/showcredits.h"
#include "scenes/textbreakout.h"
#include "support/HeadlessMachine.h"
#include "support/OplRecorders.h"
#include "support/Process.h"
#include "support/WavFile.h"

using namespace testing_support;

namespace {

// Rounds down to the sample a time falls in: 770,000 us is 38,281.32 samples, so 38,281.
// Multiplying first keeps the fraction until the final division.
std::uint64_t sampleOf(std::uint64_t timeUs) { return timeUs * 49716 / 1'000'000; }

// The end time of a headless run from its trace's last line: "exit T CODE".
std::uint64_t traceEndMs(const std::string& path) {
    const auto lines = readLines(path);
    // An empty trace counts as a run that ended at 0, since back() needs at least one line.
    if (lines.empty()) return 0;
    // Skips the five characters of "exit "; stoull then stops at the space before the code, so
    // "exit 2010 0" gives 2010.
    return std::stoull(lines.back().substr(5));
}

}  // namespace

TEST(WavRender, EveryWriteOfTheBreakoutLandsOnTheSampleOfItsTime) {
    TempDir dir;
    // The single key at 2,010 ms sets the run's length, which the sample count below relies on.
    HeadlessMachine headless(HeadlessMachine::withKeys("2010:a"));
    show::InitAdlibModule();
    rt::WavRender wav;
    std::string error;
    ASSERT_TRUE(wav.open(dir.path("b.wav"), error)) << error;
    TimedRecorder writes;
    // Both sinks hear the same run, so the recorder holds the very writes that the file was
    // rendered from.
    headless.opl.sinks = {&wav, &writes};
    show::showcredits();
    show::textbreakout();
    ASSERT_TRUE(wav.finish(headless.machine.nowUs(), error)) << error;
    EXPECT_TRUE(error.empty()) << error;

    const WavFile file = parseWav(readFile(dir.path("b.wav")));
    ASSERT_TRUE(file.valid);
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.channels, 1);
    EXPECT_EQ(file.bits, 16);
    EXPECT_EQ(file.rate, 49716u);
    // 2,010,000 us gives 99,929 samples. ASSERT stops here on a short file, because the loops
    // below index into the samples.
    ASSERT_EQ(file.samples.size(), sampleOf(2'010'000)) << "the file ends at the run's last moment";

    // The same writes applied by hand, each just before the sample of its time.
    rt::Opl2Chip chip;
    std::vector<std::int16_t> expected;
    // Writes that fall in the same sample are applied back to back with none generated between
    // them, so their recorded order matters. The loop after this one adds the tail from the last
    // write to the end of the file.
    for (const TimedWrite& write : writes.writes) {
        while (expected.size() < sampleOf(write.timeUs)) expected.push_back(chip.generateSample());
        chip.writeRegister(write.reg, write.value);
    }
    while (expected.size() < file.samples.size()) expected.push_back(chip.generateSample());
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print the sample vectors.
    EXPECT_TRUE(file.samples == expected);

    // Nothing before the first tone (770 ms, the paddle); it sounds within a few samples of its write.
    const std::size_t onset = sampleOf(770'000);
    for (std::size_t i = 0; i < onset; ++i) ASSERT_EQ(file.samples[i], 0) << i;
    bool heard = false;
    // Looks at samples 38,281 to 38,284; one that isn't zero is enough.
    for (std::size_t i = onset; i < onset + 4; ++i) heard = heard || file.samples[i] != 0;
    EXPECT_TRUE(heard);
}

TEST(WavRender, OffTheShowsThreadItRendersTheSameFile) {
    TempDir dir;
    // Declared outside the block because the machine's sinks point to it and the replay below
    // reads it after the machine is gone.
    TimedRecorder writes;
    {
        HeadlessMachine headless(HeadlessMachine::withKeys("1510:a"));
        show::InitAdlibModule();
        headless.opl.sinks = {&writes};
        show::showcredits();
        show::textbreakout();
    }
    // A silence of ten seconds before the first tone, as the graphics scenes leave in the window.
    constexpr std::uint64_t kSilenceUs = 10'000'000;
    // The recorded run ends at 1,510 ms; shifted by the silence, the end is 11,510,000 us.
    const std::uint64_t endUs = kSilenceUs + 1'510'000;
    std::string error;
    rt::WavRender direct;
    ASSERT_TRUE(direct.open(dir.path("direct.wav"), error)) << error;
    rt::BackgroundWavRender background;
    ASSERT_TRUE(background.open(dir.path("background.wav"), error)) << error;
    // Both renderers get identical writes at identical shifted times, so any difference between
    // the files comes from rendering in the background.
    for (const TimedWrite& w : writes.writes) {
        direct.oplWrite(kSilenceUs + w.timeUs, w.reg, w.value);
        background.oplWrite(kSilenceUs + w.timeUs, w.reg, w.value);
    }
    ASSERT_TRUE(direct.finish(endUs, error)) << error;
    // The file is read right after this returns, so finish must not come back before the
    // background work is on disk.
    ASSERT_TRUE(background.finish(endUs, error)) << error;
    const std::string file = readFile(dir.path("background.wav"));
    // A 44-byte header and two bytes a sample: 572,231 samples make 1,144,506 bytes.
    EXPECT_EQ(file.size(), 44 + 2 * sampleOf(endUs));
    EXPECT_TRUE(file == readFile(dir.path("direct.wav")));
}

TEST(WavAndDroFiles, AreCompleteHoweverTheRunEnds) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // 124 covers both a run that is out of keys and one stopped by its time limit; 255 is a
        // break.
        int exitCode;
    };
    const Case cases[] = {
        {"ESC at the warning", {"--keys", "0:esc"}, 0},
        {"Ctrl-Break", {"--keys", "0:break"}, 255},
        {"no key left", {}, 124},
        {"max-ms", {"--keys", "0:a", "--max-ms", "2000"}, 124},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> args = {"--headless", "--wav", dir.path("a.wav"), "--dro", dir.path("a.dro"),
                                         "--trace", dir.path("t.txt")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = runLoader(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.err;
        const WavFile wav = parseWav(readFile(dir.path("a.wav")));
        ASSERT_TRUE(wav.valid) << c.what;
        // The trace gives the end in milliseconds, hence the factor of 1000: an end at 2000 ms
        // means 99,432 samples.
        EXPECT_EQ(wav.samples.size(), sampleOf(traceEndMs(dir.path("t.txt")) * 1000)) << c.what;
        const std::string dro = readFile(dir.path("a.dro"));
        // Guards the reads below: le32 at offset 16 needs bytes 16 to 19 to exist.
        ASSERT_GE(dro.size(), 26u) << c.what;
        EXPECT_EQ(dro.substr(0, 8), "DBRAWOPL") << c.what;
        EXPECT_EQ(le32(dro, 16), traceEndMs(dir.path("t.txt"))) << c.what << ": the capture's length in ms";
        // Only the two files, no temporaries left behind.
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.dir())) ++entries;
        // The third entry is the trace, which the test itself asked for.
        EXPECT_EQ(entries, 3u) << c.what;
    }
}

// The path lies in a directory that doesn't exist, so the output can't be created. The trace path
// is a good one, which makes its absence proof that the run stopped before starting.
TEST(WavAndDroFiles, ABadPathIsAUsageErrorBeforeTheShow) {
    TempDir dir;
    for (const std::string option : {"--wav", "--dro"}) {
        const RunResult run =
            runLoader({"--headless", "--keys", "0:esc", option, dir.path("missing/x"), "--trace", dir.path("t.txt")});
        EXPECT_EQ(run.exitCode, 2) << option;
        // The message has to name the option at fault, not just fail.
        EXPECT_NE(run.err.find(option), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path("t.txt"))) << option << ": the show never ran";
    }
}

TEST(WavAndDroFiles, AreWrittenWhenTheRunIsInterrupted) {
    TempDir dir;
    const std::string wavPath = dir.path("i.wav");
    const std::string droPath = dir.path("i.dro");
    // The last key comes after a very long wait, whose silence the render would take hours to write.
    Process child(loaderCommand({"--headless", "--keys", "0:a,999999999:a", "--wav", wavPath, "--dro", droPath}),
                  ProcessOptions().withErr(Output::Discard));
    ASSERT_TRUE(child.started());
    // Gives the child real time to start and get past the first key into the long wait before the
    // signal arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    child.signal(SIGINT);
    // An interrupt ends with the same code as Ctrl-Break in the cases above.
    EXPECT_EQ(child.wait(), 255);
    EXPECT_TRUE(parseWav(readFile(wavPath)).valid);
    EXPECT_EQ(readFile(droPath).substr(0, 8), "DBRAWOPL");
}
