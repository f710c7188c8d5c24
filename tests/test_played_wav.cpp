/*
 * Captures what a simulated sound device plays into a WAV file and reads that file back. A test
 * starts the capture on a TestOutput, which keeps it as a listener; play() then hands each block
 * straight to played() on the test's own thread, and stop() ends the capture and may leave a
 * message. Times are plain microsecond values passed in, so seconds of quiet cost no waiting.
 * Files are read only once their capture is stopped or destroyed, when they must be complete.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/capture/PlayedWav.h"
#include "support/Bytes.h"
#include "support/Files.h"
#include "support/WavFile.h"

using namespace testing_support;

namespace {

// A live output whose blocks the test plays, at moments on a clock the test drives.
class TestOutput final : public rt::LiveSound {
public:
    bool refuses = false;
    // Not owned: a capture must be taken out by removeListener() before it is destroyed, or play()
    // would call through a dangling pointer.
    std::vector<rt::PlayedSamples*> listeners;

    void play(const std::vector<std::int16_t>& block, std::uint64_t monoUs) {
        for (rt::PlayedSamples* listener : listeners) listener->played(block.data(), block.size(), monoUs);
    }

    bool addListener(rt::PlayedSamples& listener, std::string& error) override {
        // A refusal registers nothing, and start() is expected to pass this reason on word for
        // word.
        if (refuses) {
            error = "this output plays no samples of its own";
            return false;
        }
        listeners.push_back(&listener);
        return true;
    }
    void removeListener(rt::PlayedSamples& listener) override {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), &listener), listeners.end());
    }
    void oplWrite(std::uint64_t, std::uint8_t, std::uint8_t) override {}
    void setMuted(bool) override {}
    bool muted() const override { return false; }
    void setVolumePercent(int) override {}
    void drain(int) override {}
    void restart() override {}
    std::uint64_t droppedWrites() const override { return 0; }
};

// count samples that go on from first, so that a sample lost or repeated shows.
std::vector<std::int16_t> ramp(int first, std::size_t count) {
    std::vector<std::int16_t> samples(count);
    // Values must fit 16 bits: the longest sequence here starts at -20'000 and after 20'515
    // samples ends at 514.
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>(first + static_cast<int>(i));
    return samples;
}

// The file's samples, with its header's sizes checked against its length.
std::vector<std::int16_t> samplesOf(const std::string& path) {
    const std::string bytes = readFile(path);
    const WavFile wav = parseWav(bytes);
    EXPECT_TRUE(wav.valid) << path;
    // Offset 40 holds the data size in a 44-byte WAV header: 300 samples of two bytes give 600
    // there and a file of 644. EXPECT, because ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(le32(bytes, 40), bytes.size() - 44) << path << ": the data size is not the file's";
    return wav.samples;
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    // Names beginning with a dot are listed too, so a leftover temporary file fails an exact
    // comparison. The sort is needed because directory order is unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A capture of a test output into a folder of its own.
class PlayedWavTest : public testing::Test {
protected:
    // Declared before capture, and so destroyed after it: a capture still running when a test ends
    // early finds its output and folder still there.
    TestOutput output;
    TempDir dir;
    rt::PlayedWav capture;
    std::string message;
};

}  // namespace

TEST_F(PlayedWavTest, HoldsEveryBlockPlayedUpToItsStop) {
    ASSERT_TRUE(capture.start(output, dir.path("played.wav"), 1'000'000, message)) << message;
    ASSERT_EQ(output.listeners.size(), 1u);
    // Blocks of any length; the last one is handed just before the stop, while the writer sleeps.
    std::vector<std::int16_t> expected;
    int next = -20'000;
    std::uint64_t atUs = 1'000'000;
    for (const std::size_t length : {256, 1, 255, 20'000, 3}) {
        const std::vector<std::int16_t> block = ramp(next, length);
        // The stamp moves on 5 ms before each call, so the fifth block is at 1'025'000, the very
        // moment given to stop(): no gap, no message.
        output.play(block, atUs += 5'000);
        expected.insert(expected.end(), block.begin(), block.end());
        next += static_cast<int>(length);
    }
    ASSERT_TRUE(capture.stop(atUs, message)) << message;
    EXPECT_EQ(message, "");
    EXPECT_TRUE(output.listeners.empty()) << "a stopped capture is still handed blocks";
    EXPECT_FALSE(capture.recording());
    EXPECT_EQ(samplesOf(dir.path("played.wav")), expected);
    EXPECT_EQ(filesIn(dir.dir()), std::vector<std::string>{"played.wav"});
}

TEST_F(PlayedWavTest, ASecondCaptureHoldsOnlyItsOwnBlocks) {
    ASSERT_TRUE(capture.start(output, dir.path("first.wav"), 0, message)) << message;
    output.play(ramp(1, 300), 100'000);
    // The refused start must leave the running capture alone: first.wav still gets its samples and
    // other.wav never appears in the folder.
    EXPECT_FALSE(capture.start(output, dir.path("other.wav"), 150'000, message)) << "two captures at once in one";
    EXPECT_NE(message, "");
    // The refusal's text could otherwise still be there when the message is checked to be empty
    // below.
    message.clear();
    ASSERT_TRUE(capture.stop(200'000, message)) << message;
    ASSERT_TRUE(capture.start(output, dir.path("second.wav"), 3'000'000, message)) << message;
    output.play(ramp(1000, 40), 3'100'000);
    ASSERT_TRUE(capture.stop(3'200'000, message)) << message;
    // The quiet between the two is no stall of the second: it began at 3 s.
    EXPECT_EQ(message, "");
    EXPECT_EQ(samplesOf(dir.path("first.wav")), ramp(1, 300));
    EXPECT_EQ(samplesOf(dir.path("second.wav")), ramp(1000, 40));
    EXPECT_EQ(filesIn(dir.dir()), (std::vector<std::string>{"first.wav", "second.wav"}));
}

// The file is whole however long before its stop the device went quiet, and says so when it did.
struct Stall {
    const char* name;
    std::optional<std::uint64_t> lastBlockUs;  // none: the device never played after the start
    std::uint64_t stopUs;
    const char* message;
};

class PlayedWavStall : public PlayedWavTest, public testing::WithParamInterface<Stall> {};

TEST_P(PlayedWavStall, KeepsWhatWasPlayedAndSaysHowLongBeforeTheEndItStopped) {
    const Stall& stall = GetParam();
    constexpr std::uint64_t kStartUs = 1'000'000;
    ASSERT_TRUE(capture.start(output, dir.path("played.wav"), kStartUs, message)) << message;
    std::vector<std::int16_t> expected;
    if (stall.lastBlockUs) {
        // A block every 250 ms, both ends included: up to 2'000'000 that makes 5 blocks, 1280
        // samples. lastBlockUs must lie a whole number of steps after the start, or the last block
        // comes earlier than it says.
        for (std::uint64_t atUs = kStartUs; atUs <= *stall.lastBlockUs; atUs += 250'000) {
            const std::vector<std::int16_t> block = ramp(static_cast<int>(expected.size()), 256);
            output.play(block, atUs);
            expected.insert(expected.end(), block.begin(), block.end());
        }
    }
    // A stall is a remark, not a failure: stop() still returns true.
    ASSERT_TRUE(capture.stop(stall.stopUs, message)) << message;
    EXPECT_EQ(message, stall.message);
    EXPECT_EQ(samplesOf(dir.path("played.wav")), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, PlayedWavStall,
    testing::Values(Stall{"PlayedToTheEnd", 3'000'000, 3'005'000, ""},
                    Stall{"QuietForHalfASecond", 3'000'000, 3'500'000, ""},
                    Stall{"StoppedBeforeTheEnd", 2'000'000, 4'500'000,
                          "the sound device stopped playing 2.5 s before the capture ended; it holds what was played"},
                    Stall{"NeverPlayed", std::nullopt, 3'000'000,
                          "the sound device stopped playing 2.0 s before the capture ended; it holds what was played"},
                    // The device's thread stamped its last block a little after the moment the stop read.
                    Stall{"LastBlockAfterTheStopsMoment", 3'000'000, 2'999'000, ""}),
    [](const testing::TestParamInfo<Stall>& info) { return std::string(info.param.name); });

TEST_F(PlayedWavTest, AnOutputWithoutSamplesOfItsOwnLeavesNoFile) {
    output.refuses = true;
    EXPECT_FALSE(capture.start(output, dir.path("played.wav"), 0, message));
    EXPECT_EQ(message, "this output plays no samples of its own");
    EXPECT_FALSE(capture.recording());
    // front() is evaluated only when the check fails, and then the list has a name in it.
    EXPECT_TRUE(filesIn(dir.dir()).empty()) << "left " << filesIn(dir.dir()).front();
}

TEST_F(PlayedWavTest, DroppedUnderWayLeavesTheOutputAndCompletesItsFile) {
    {
        // A local capture, so that its destructor runs at the closing brace without a stop() while
        // output and dir live on.
        rt::PlayedWav dropped;
        ASSERT_TRUE(dropped.start(output, dir.path("played.wav"), 0, message)) << message;
        output.play(ramp(7, 512), 10'000);
    }
    EXPECT_TRUE(output.listeners.empty()) << "the output would hand blocks to a capture that is gone";
    EXPECT_EQ(samplesOf(dir.path("played.wav")), ramp(7, 512));
}
