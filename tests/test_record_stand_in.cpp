// --record in the Windows program under Wine, against the stand-in ffmpeg.exe (tests/windows/),
// which writes as its video what came through its pipes. LOADER_FFMPEG_STAND_IN names the folder
// that holds it; without it there is no Windows program to test, and these cases are skipped.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/Process.h"
#include "support/UnderWay.h"
#include "support/WavFile.h"

using testing_support::hiddenFiles;
using testing_support::loaderCommand;
using testing_support::Process;
using testing_support::ProcessOptions;
using testing_support::readFile;
using testing_support::runLoader;
using testing_support::TempDir;

namespace {

// A Unix path as a Windows program under Wine names it.
std::string underWine(const std::string& path) {
    std::string windows = "Z:" + path;
    for (char& ch : windows) {
        if (ch == '/') ch = '\\';
    }
    return windows;
}

const char* standInFolder() { return std::getenv("LOADER_FFMPEG_STAND_IN"); }

// The stand-in first on the Windows program's PATH (Wine puts WINEPATH before its own), misbehaving
// as mode says when it is not empty.
ProcessOptions withStandIn(const std::string& mode = "") {
    ProcessOptions options;
    options.withEnv("WINEPATH=" + underWine(standInFolder()));
    options.withEnv("FFMPEG_STAND_IN=" + mode);
    return options;
}

}  // namespace

#define SKIP_WITHOUT_STAND_IN() \
    if (standInFolder() == nullptr) GTEST_SKIP() << "no stand-in ffmpeg.exe (LOADER_FFMPEG_STAND_IN)"

// Three seconds: the warning, then the snake from the key at 1 s on. The picture stream holds one
// frame for each 1/70 s up to the run's end, the sound pipe the samples of the run's WAV, and the
// chapters begin where the scenes do. A name with a space and a letter beyond ASCII reaches
// ffmpeg whole.
TEST(RecordWithStandIn, HeadlessGivesEveryFrameAndSample) {
    SKIP_WITHOUT_STAND_IN();
    for (const char* name : {"show.mkv", "show.mp4", "le spectacle é.mkv"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string video = dir.path(name);
        const auto run = runLoader({"--headless", "--keys", "1000:space", "--max-ms", "3000", "--record", video, "--wav",
                                    dir.path("a.wav")},
                                   withStandIn());
        ASSERT_EQ(run.exitCode, 124) << run.err;
        EXPECT_NE(run.err.find("wrote " + video), std::string::npos) << run.err;
        const std::string stopped = "run stopped at ";
        const auto at = run.err.find(stopped);
        ASSERT_NE(at, std::string::npos) << run.err;
        const int endMs = std::stoi(run.err.substr(at + stopped.size()));
        const int frames = endMs * 70 / 1000 + 1;
        const testing_support::WavFile wav = testing_support::parseWav(readFile(dir.path("a.wav")));
        ASSERT_TRUE(wav.valid);
        const std::string seen = readFile(video);
        const std::string expected = "stand-in ffmpeg saw:\nwidth=960\nheight=720\nframes=" + std::to_string(frames) +
                                     "\n";
        EXPECT_NE(seen.find(expected), std::string::npos) << seen;
        EXPECT_NE(seen.find("\nrate=49716\nsamples=" + std::to_string(wav.samples.size()) + "\n"), std::string::npos)
            << seen;
        EXPECT_NE(seen.find("\nchapters=2\nchapter=0-70 warning\nchapter=70-" + std::to_string(frames) + " snake\n"),
                  std::string::npos)
            << seen;
        EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
    }
}

// Whatever way ffmpeg goes wrong, the video is not reported written and the run ends with 1; an
// encoder busy for longer than the stall limit before it reads anything is at work, not stuck.
TEST(RecordWithStandIn, AnEncoderThatGoesWrongIsAFailure) {
    SKIP_WITHOUT_STAND_IN();
    struct Case {
        const char* mode;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"fail", 1, "ffmpeg could not write"},
        {"cut", 1, "ends before its container does"},
        {"stall", 1, "ffmpeg stopped responding"},
        {"busy:3000", 124, "wrote "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        const std::string video = dir.path("v.mkv");
        const auto run = runLoader({"--headless", "--keys", "0:enter", "--max-ms", "3000", "--record", video, "--trace",
                                    dir.path("t.txt")},
                                   withStandIn(c.mode));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::filesystem::exists(video), c.exitCode == 124) << run.err;
        if (c.exitCode != 124) {
            EXPECT_EQ(run.err.find("wrote "), std::string::npos) << run.err;
        }
        // The trace is finished beside the failed video.
        EXPECT_NE(readFile(dir.path("t.txt")).find("exit "), std::string::npos);
        EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
    }
}

// Without ffmpeg.exe on PATH: the message says how to get it, exit 1 before the show.
TEST(RecordWithStandIn, WithoutFfmpegTheMessageSaysHowToGetIt) {
    SKIP_WITHOUT_STAND_IN();
    TempDir dir;
    const auto run = runLoader({"--headless", "--keys", "0:esc", "--trace", dir.path("t.txt"), "--record", dir.path("v.mkv")},
                               ProcessOptions().withEnv("WINEPATH=").withEnv("PATH=/nonexistent"));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("recording video needs ffmpeg"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("ffmpeg.exe on PATH"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path("t.txt"))) << "the show ran";
}

// Ctrl+C in the middle of a long run (the console's, as Wine gives SIGINT to the program): the
// video is finished, with every frame up to the stop, and the run ends with 255.
TEST(RecordWithStandIn, CtrlCFinishesTheVideo) {
    SKIP_WITHOUT_STAND_IN();
    TempDir dir;
    const std::string video = dir.path("v.mkv");
    Process child(loaderCommand({"--headless", "--keys", "0:space,40000:space", "--max-ms", "86400000", "--trace",
                                 dir.path("t.txt"), "--record", video}),
                  withStandIn());
    ASSERT_TRUE(child.started());
    constexpr std::uintmax_t kSomeFrames = 20'000;  // of trace: recording makes the run slow
    ASSERT_TRUE(testing_support::waitUntilUnderWay(dir, child, kSomeFrames)) << child.err();
    child.signal(SIGINT);
    ASSERT_EQ(child.wait(), 255) << child.err();
    EXPECT_NE(child.err().find("wrote " + video), std::string::npos) << child.err();
    const std::string seen = readFile(video);
    const std::string frames = "\nframes=";
    const auto at = seen.find(frames);
    ASSERT_NE(at, std::string::npos) << seen;
    EXPECT_GT(std::stoull(seen.substr(at + frames.size())), 70u) << seen;
    EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
}

// A run killed outright takes its ffmpeg with it: the stand-in, stalled, says every 100 ms that
// it is still there, and stops saying so.
TEST(RecordWithStandIn, FfmpegEndsWithAKilledRun) {
    SKIP_WITHOUT_STAND_IN();
    TempDir dir;
    const std::string alive = dir.path("alive.txt");
    Process child(loaderCommand({"--headless", "--keys", "0:enter", "--max-ms", "60000", "--record", dir.path("v.mkv")}),
                  withStandIn("stall").withEnv("FFMPEG_STAND_IN_ALIVE=" + underWine(alive)));
    ASSERT_TRUE(child.started());
    for (int look = 0; look < 600 && !std::filesystem::exists(alive); ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::exists(alive)) << child.err();
    child.signal(SIGKILL);
    child.wait();
    // However slow the machine: the lines stop coming, for a second, within a minute.
    bool stopped = false;
    for (int look = 0; look < 60 && !stopped; ++look) {
        const auto before = std::filesystem::file_size(alive);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        stopped = std::filesystem::file_size(alive) == before;
    }
    EXPECT_TRUE(stopped) << "the stand-in ffmpeg outlived the killed run";
}
