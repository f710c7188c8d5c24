#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/capture/CaptureNumbering.h"
#include "support/Process.h"

using testing_support::readFile;
using testing_support::TempDir;

namespace {

std::string probe(const std::string& file, const std::string& entries) {
    return testing_support::runProgram(
               {"ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=noprint_wrappers=1", file})
        .out;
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
    ASSERT_TRUE(host::nextCapturePath(folder, "image", ".png", path, error)) << error;
    EXPECT_EQ(path, folder + "/image0001.png");
    for (const char* name : {"image0001.png", "image0007.png", "image12.png", "video0009.mkv", "image0008.txt"}) {
        std::FILE* f = std::fopen((folder + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    ASSERT_TRUE(host::nextCapturePath(folder, "image", ".png", path, error));
    EXPECT_EQ(path, folder + "/image0008.png");
    ASSERT_TRUE(host::nextCapturePath(folder, "video", ".mkv", path, error));
    EXPECT_EQ(path, folder + "/video0010.mkv");
    ASSERT_TRUE(host::nextCapturePath(folder, "audio", ".wav", path, error));
    EXPECT_EQ(path, folder + "/audio0001.wav");
    // A file where the folder should be.
    EXPECT_FALSE(host::nextCapturePath(folder + "/image0001.png", "image", ".png", path, error));
    EXPECT_FALSE(error.empty());
}
