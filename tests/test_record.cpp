#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/capture/CaptureNumbering.h"
#include "runtime/capture/VideoEncoder.h"
#include "runtime/capture/VideoRecorder.h"
#include "runtime/display/Scaler.h"
#include "support/Process.h"

using testing_support::readFile;
using testing_support::TempDir;

namespace {

std::string probe(const std::string& file, const std::string& entries) {
    return testing_support::runProgram(
               {"ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=noprint_wrappers=1", file})
        .out;
}

// A picture file or one frame of a video, decoded by ffmpeg to 8-bit RGB.
pc::Image decoded(const std::string& file, int width, int height, int frame = 0) {
    const auto run = testing_support::runProgram({"ffmpeg", "-v", "error", "-i", file, "-vf",
                                                  "select=eq(n\\," + std::to_string(frame) + ")", "-frames:v", "1", "-f",
                                                  "rawvideo", "-pix_fmt", "rgb24", "pipe:1"});
    return {width, height, std::vector<std::uint8_t>(run.out.begin(), run.out.end())};
}

}  // namespace

// Three seconds of the show: the warning, then the graphics from the key at 1 s on.
TEST(Record, HeadlessVideoHasSeventyFramesASecondAndSound) {
    TempDir dir;
    const std::string video = dir.path("show.mp4");
    const auto run = testing_support::runLoader({"--headless", "--keys", "1000:space", "--max-ms", "3000", "--record", video});
    ASSERT_EQ(run.exitCode, 124) << run.err;
    ASSERT_TRUE(std::filesystem::exists(video)) << run.err;
    const std::string videoStream = probe(video, "stream=codec_type,width,height,r_frame_rate,nb_frames");
    EXPECT_NE(videoStream.find("codec_type=video\nwidth=960\nheight=720\nr_frame_rate=70/1"), std::string::npos)
        << videoStream;
    // One frame for each 1/70 s up to and including the moment the run stopped.
    const std::string stopped = "run stopped at ";
    const auto at = run.err.find(stopped);
    ASSERT_NE(at, std::string::npos) << run.err;
    const int endMs = std::stoi(run.err.substr(at + stopped.size()));
    EXPECT_NE(videoStream.find("nb_frames=" + std::to_string(endMs * 70 / 1000 + 1)), std::string::npos) << videoStream;
    EXPECT_NE(videoStream.find("codec_type=audio"), std::string::npos) << videoStream;
    const double duration = std::stod(probe(video, "format=duration").substr(std::string("duration=").size()));
    EXPECT_NEAR(duration, endMs / 1000.0, 0.05);
    // Nothing is left under a temporary name.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.dir())) files += entry.path().filename().string()[0] == '.';
    EXPECT_EQ(files, 0);
}

// The same options give the same file, byte for byte.
TEST(Record, HeadlessVideoIsTheSameEveryRun) {
    TempDir dir;
    for (const char* name : {"a.mkv", "b.mkv"}) {
        const auto run = testing_support::runLoader({"--headless", "--keys", "500:space", "--max-ms", "1500", "--record", dir.path(name)});
        ASSERT_EQ(run.exitCode, 124) << run.err;
    }
    const std::string first = readFile(dir.path("a.mkv"));
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(first == readFile(dir.path("b.mkv")));
}

// A frame of the video is the picture the window shows at 4:3, to within what H.264 at high
// quality changes: the warning's text where the PC puts it, in its own grey. The cursor's cell may
// blink differently.
TEST(Record, AFrameIsThePictureTheWindowShows) {
    TempDir dir;
    const auto run = testing_support::runLoader({"--headless", "--keys", "3000:space", "--max-ms", "2000", "--snap",
                                                 "1500:" + dir.path("warning.png"), "--record", dir.path("show.mp4")});
    ASSERT_EQ(run.exitCode, 124) << run.err;
    const pc::Image expected = rt::fourByThreePicture(decoded(dir.path("warning.png"), 720, 400));
    const pc::Image frame = decoded(dir.path("show.mp4"), 960, 720, 1500 * 70 / 1000);
    ASSERT_EQ(frame.rgb.size(), expected.rgb.size());
    std::size_t far = 0;
    std::size_t lit = 0;
    for (std::size_t i = 0; i < frame.rgb.size(); ++i) {
        far += std::abs(frame.rgb[i] - expected.rgb[i]) > 40;
        lit += expected.rgb[i] > 100;
    }
    EXPECT_GT(lit, frame.rgb.size() / 50) << "the warning's text is there to compare";
    EXPECT_LT(far, frame.rgb.size() / 500);
}

// ffmpeg takes the sound and the frames in time order, so a picture that does not change for
// longer than the sound pipe holds must still reach it, or both ends wait for each other.
TEST(VideoEncoder, APictureThatNeverChangesIsRecordedToTheEnd) {
    TempDir dir;
    constexpr int kFrames = 15 * rt::VideoEncoder::kFramesPerSecond;
    constexpr int kRateHz = 49716;
    rt::VideoEncoder encoder;
    std::string error;
    ASSERT_TRUE(encoder.start(dir.path("still.mkv"), kRateHz, error)) << error;
    const auto still = std::make_shared<const pc::Image>(
        pc::Image{320, 200, std::vector<std::uint8_t>(320 * 200 * 3, 0x55)});
    for (int frame = 0; frame < kFrames; ++frame) {
        const int samples = (frame + 1) * kRateHz / rt::VideoEncoder::kFramesPerSecond -
                            frame * kRateHz / rt::VideoEncoder::kFramesPerSecond;
        encoder.addFrame(still, std::vector<std::int16_t>(static_cast<std::size_t>(samples), 1000));
    }
    encoder.close();
    ASSERT_TRUE(encoder.wait(error)) << error;
    const std::string streams = testing_support::runProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                                             "stream=codec_type,nb_read_frames", "-of",
                                                             "default=noprint_wrappers=1", dir.path("still.mkv")})
                                    .out;
    EXPECT_NE(streams.find("codec_type=video\nnb_read_frames=" + std::to_string(kFrames)), std::string::npos) << streams;
    const double seconds = std::stod(probe(dir.path("still.mkv"), "format=duration").substr(std::string("duration=").size()));
    EXPECT_NEAR(seconds, 15.0, 0.05);
}

TEST(Record, ProblemsAreReportedBeforeTheShow) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const std::string trace = dir.path("t.txt");
    const Case cases[] = {
        {{"--record", dir.path("no/such/folder/show.mkv")}, 2, "--record: cannot write"},
        {{"--record", dir.path("show.webm")}, 2, "--record: '"},
        // Without ffmpeg on PATH: the host cannot record.
        {{"--record", dir.path("show.mkv")}, 1, "ffmpeg"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--keys", "0:esc", "--trace", trace};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string path = c.exitCode == 1 ? "/nonexistent" : "/usr/bin:/bin";
        const auto run = testing_support::runLoader(args, testing_support::ProcessOptions().withEnv("PATH=" + path));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1];
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(trace)) << "the show ran for " << c.args[1];
    }
}

TEST(Capture, NumbersGoOnFromTheHighestInTheFolder) {
    TempDir dir;
    const std::string folder = dir.path("capture");
    std::string path, error;
    ASSERT_TRUE(rt::reserveCapturePath(folder, "image", ".png", path, error)) << error;
    EXPECT_EQ(path, folder + "/image0001.png");
    for (const char* name : {"image0001.png", "image0007.png", "image12.png", "video0009.mkv", "image0008.txt"}) {
        std::FILE* f = std::fopen((folder + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    ASSERT_TRUE(rt::reserveCapturePath(folder, "image", ".png", path, error));
    EXPECT_EQ(path, folder + "/image0008.png");
    ASSERT_TRUE(rt::reserveCapturePath(folder, "video", ".mkv", path, error));
    EXPECT_EQ(path, folder + "/video0010.mkv");
    ASSERT_TRUE(rt::reserveCapturePath(folder, "audio", ".wav", path, error));
    EXPECT_EQ(path, folder + "/audio0001.wav");
    // A file where the folder should be.
    EXPECT_FALSE(rt::reserveCapturePath(folder + "/image0001.png", "image", ".png", path, error));
    EXPECT_FALSE(error.empty());
}

// A number is taken when its capture starts, long before its file is written: two captures
// started at once, in one program or in two writing into the same folder, never share one.
TEST(Capture, ANumberIsTakenOnceEvenBeforeItsFileIsWritten) {
    TempDir dir;
    const std::string folder = dir.path("capture");
    std::string first, second, error;
    ASSERT_TRUE(rt::reserveCapturePath(folder, "video", ".mkv", first, error)) << error;
    ASSERT_TRUE(rt::reserveCapturePath(folder, "video", ".mkv", second, error)) << error;
    EXPECT_EQ(first, folder + "/video0001.mkv");
    EXPECT_EQ(second, folder + "/video0002.mkv");

    // Many at once, as from several windows: each number once.
    constexpr int kTakers = 8;
    constexpr int kEach = 10;
    std::vector<std::vector<std::string>> taken(kTakers);
    std::vector<std::thread> takers;
    for (int t = 0; t < kTakers; ++t) {
        takers.emplace_back([&taken, &folder, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string path, problem;
                if (rt::reserveCapturePath(folder, "audio", ".wav", path, problem)) taken[t].push_back(path);
            }
        });
    }
    for (auto& taker : takers) taker.join();
    std::set<std::string> names;
    for (const auto& paths : taken) names.insert(paths.begin(), paths.end());
    EXPECT_EQ(names.size(), std::size_t{kTakers * kEach});
    EXPECT_EQ(*names.rbegin(), folder + "/audio0080.wav");

    // A screenshot's two names share a number that neither had.
    std::FILE* raw = std::fopen((folder + "/image0003-raw.png").c_str(), "w");
    ASSERT_NE(raw, nullptr);
    std::fclose(raw);
    std::vector<std::string> pair;
    ASSERT_TRUE(rt::reserveCapturePaths(folder, "image", {".png", "-raw.png"}, pair, error)) << error;
    EXPECT_EQ(pair, (std::vector<std::string>{folder + "/image0004.png", folder + "/image0004-raw.png"}));
}

TEST(Capture, AReservedNameGivenBackGoesOnlyIfNothingWasWritten) {
    TempDir dir;
    const std::string folder = dir.path("capture");
    std::string unused, written, error;
    ASSERT_TRUE(rt::reserveCapturePath(folder, "video", ".mkv", unused, error)) << error;
    ASSERT_TRUE(rt::reserveCapturePath(folder, "video", ".mkv", written, error)) << error;
    std::ofstream(written) << "a whole file";
    rt::releaseCapturePath(unused);
    rt::releaseCapturePath(written);
    EXPECT_FALSE(std::filesystem::exists(unused));
    EXPECT_EQ(readFile(written), "a whole file");
}

namespace {

// ffmpeg on PATH is a stand-in for the test's life.
class FakeFfmpeg {
public:
    FakeFfmpeg(const TempDir& dir, const std::string& script) : old_(std::getenv("PATH")) {
        const std::string bin = dir.path("bin");
        std::filesystem::create_directory(bin);
        std::ofstream(bin + "/ffmpeg") << script;
        std::filesystem::permissions(bin + "/ffmpeg", std::filesystem::perms::owner_all);
        ::setenv("PATH", (bin + ":" + old_).c_str(), 1);
    }
    ~FakeFfmpeg() { ::setenv("PATH", old_.c_str(), 1); }
    FakeFfmpeg(const FakeFfmpeg&) = delete;
    FakeFfmpeg& operator=(const FakeFfmpeg&) = delete;

private:
    std::string old_;
};

}  // namespace

// On real time, an ffmpeg that takes nothing (busy, so never found stuck) must not hold up the
// show: every frame is taken at once, those beyond what may wait showing the picture before.
TEST(VideoEncoder, OnRealTimeTheShowNeverWaitsForTheEncoder) {
    TempDir dir;
    const std::string pidFile = dir.path("ffmpeg.pid");
    FakeFfmpeg fake(dir, "#!/bin/sh\necho $$ > '" + pidFile + "'\nwhile :; do :; done\n");
    rt::VideoEncoder encoder;
    std::string error;
    ASSERT_TRUE(encoder.start(dir.path("v.mkv"), 49716, error, rt::VideoEncoder::Pacing::ShowNeverWaits)) << error;
    std::vector<std::shared_ptr<const pc::Image>> pictures;
    for (int i = 0; i < 200; ++i) {
        pictures.push_back(std::make_shared<const pc::Image>(
            pc::Image{320, 200, std::vector<std::uint8_t>(320 * 200 * 3, static_cast<std::uint8_t>(i))}));
    }
    const auto fakePid = [&pidFile] {
        pid_t pid = 0;
        for (int look = 0; look < 6000 && pid == 0; ++look) {
            std::ifstream in(pidFile);
            if (!(in >> pid)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return pid;
    };
    std::mutex mutex;
    std::condition_variable changed;
    bool taken = false;
    std::atomic<bool> letGo{false};
    // Should the show wait after all, the encoder is let go after a minute, and the test fails.
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (changed.wait_for(lock, std::chrono::seconds(60), [&] { return taken; })) return;
        letGo = true;
        ::kill(fakePid(), SIGKILL);
    });
    for (const auto& picture : pictures) encoder.addFrame(picture, std::vector<std::int16_t>(710, 0));
    {
        std::lock_guard lock(mutex);
        taken = true;
        changed.notify_all();
    }
    guard.join();
    EXPECT_FALSE(letGo) << "the show waited for an encoder that took nothing";
    ::kill(fakePid(), SIGKILL);
    encoder.close();
    EXPECT_FALSE(encoder.wait(error));
    EXPECT_FALSE(std::filesystem::exists(dir.path("v.mkv")));
}

// A stopped recording is let go as soon as its file is complete, with its line on stderr
// then, not kept (and its megabytes of frames) until the program ends.
TEST(VideoRecorder, AStoppedRecordingIsLetGoOnceWritten) {
    TempDir dir;
    pc::Pc pc;
    rt::VideoRecorder recorder;
    constexpr int kRecordings = 3;
    std::uint64_t nowUs = 0;
    // Appended in place: GCC 12's -O3 misreads "v" + std::string as an overlapping copy.
    const auto video = [&](int i) { return dir.path(std::string("v").append(std::to_string(i)).append(".mkv")); };
    for (int i = 0; i < kRecordings; ++i) {
        std::string error;
        ASSERT_TRUE(recorder.start(video(i), nowUs, error,
                                   rt::VideoEncoder::Pacing::ShowNeverWaits))
            << error;
        nowUs += 200'000;
        recorder.advanceTo(pc, nowUs);
        recorder.stop(pc, nowUs);
    }
    EXPECT_LE(recorder.unfinished(), std::size_t{kRecordings});
    // However long ffmpeg takes on a loaded machine: only what the recorder decides counts.
    for (int look = 0; look < 6000 && recorder.unfinished() != 0; ++look) {
        recorder.reportFinished();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(recorder.unfinished(), 0u);
    for (int i = 0; i < kRecordings; ++i) EXPECT_TRUE(std::filesystem::exists(video(i)));
    EXPECT_TRUE(recorder.finishAll());
}
