#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "runtime/capture/PlayedWav.h"
#include "runtime/realtime/MonotonicClock.h"
#include "runtime/window/AudioOutput.h"
#include "support/Files.h"
#include "support/OplRecorders.h"
#include "support/WavFile.h"

using namespace testing_support;

namespace {

// Chooses SDL's audio driver for the outputs opened while it lives.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) saved_ = old;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        if (saved_.empty()) unsetenv("SDL_AUDIODRIVER");
        else setenv("SDL_AUDIODRIVER", saved_.c_str(), 1);
    }

private:
    std::string saved_;
};

// The window's clock for the show, started as the window starts it.
class TestClock : public rt::ShowClock {
public:
    TestClock() { start(); }
    // The clock stands still for a while, as the window's does while the show is paused.
    void pause(std::chrono::milliseconds length) {
        std::this_thread::sleep_for(length);
        addPause(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(length).count()));
    }
};

}  // namespace

TEST(AudioOutput, WithoutADeviceSaysSoAndGivesNothing) {
    AudioDriver driver("no-such-driver");
    TestClock clock;
    std::string warning;
    EXPECT_EQ(rt::AudioOutput::open(clock, warning), nullptr);
    EXPECT_NE(warning.find("silently"), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos);
}

TEST(AudioOutput, PlaysTheWritesAndCapturesWhatIsPlayed) {
    AudioDriver driver("dummy");
    TestClock clock;
    std::string warning;
    auto audio = rt::AudioOutput::open(clock, warning);
    ASSERT_NE(audio, nullptr) << warning;
    EXPECT_LT(audio->latencyMs(), 30);

    testing_support::TempDir dir;
    std::string error;
    rt::PlayedWav capture;
    ASSERT_TRUE(capture.start(*audio, dir.path("live.wav"), rt::monotonicUs(), error)) << error;
    EXPECT_TRUE(capture.recording());
    audio->setVolumePercent(150);
    EXPECT_EQ(audio->volumePercent(), 100);
    audio->setMuted(true);
    EXPECT_TRUE(audio->muted());

    for (const auto& w : kSetUpWrites) audio->oplWrite(clock.nowUs(), w.reg, w.value);
    audio->oplWrite(clock.nowUs(), 0xA0, 0x41);
    audio->oplWrite(clock.nowUs(), 0xB0, 0x2E);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    audio->oplWrite(clock.nowUs(), 0xB0, 0x0E);
    audio->drain(500);
    ASSERT_TRUE(capture.stop(rt::monotonicUs(), error)) << error;
    EXPECT_FALSE(capture.recording());
    EXPECT_EQ(audio->droppedWrites(), 0u);

    // Muting silences the speaker, not the capture: the tone is in the file.
    const WavFile wav = parseWav(testing_support::readFile(dir.path("live.wav")));
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.rate, 49716u);
    int peak = 0;
    for (const std::int16_t s : wav.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 3000);
}

TEST(AudioOutput, IsHeldStillUntilTheFirstWriteOrCapture) {
    AudioDriver driver("dummy");
    TestClock clock;
    std::string warning;
    auto untouched = rt::AudioOutput::open(clock, warning);
    ASSERT_NE(untouched, nullptr) << warning;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(untouched->blocksAskedFor(), 0u);
    untouched->drain(5000);  // nothing to wait for
    untouched->oplWrite(clock.nowUs(), 0xA0, 0x41);
    untouched->drain(500);
    EXPECT_GT(untouched->blocksAskedFor(), 0u);
    untouched.reset();  // closes while running

    auto captured = rt::AudioOutput::open(clock, warning);
    ASSERT_NE(captured, nullptr) << warning;
    testing_support::TempDir dir;
    std::string error;
    rt::PlayedWav silence;
    ASSERT_TRUE(silence.start(*captured, dir.path("silence.wav"), rt::monotonicUs(), error)) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_GT(captured->blocksAskedFor(), 0u) << "a capture takes the silence too";
    ASSERT_TRUE(silence.stop(rt::monotonicUs(), error)) << error;
    captured.reset();

    // Closing one that was never let go must not wait for its thread forever.
    auto held = rt::AudioOutput::open(clock, warning);
    ASSERT_NE(held, nullptr) << warning;
    held.reset();
}

TEST(AudioOutput, AFullQueueDropsWritesInsteadOfWaiting) {
    AudioDriver driver("dummy");
    TestClock clock;
    std::string warning;
    auto audio = rt::AudioOutput::open(clock, warning);
    ASSERT_NE(audio, nullptr) << warning;
    // Far more writes than the queue holds, all at once: the audio thread cannot keep up, the show must not wait.
    const std::uint64_t now = clock.nowUs();
    for (int i = 0; i < 100'000; ++i) audio->oplWrite(now, 0xA0, static_cast<std::uint8_t>(i));
    EXPECT_GT(audio->droppedWrites(), 0u);
}

TEST(AudioOutput, FollowsTheBackendsClockThroughAPause) {
    AudioDriver driver("dummy");
    TestClock clock;
    std::string warning;
    auto audio = rt::AudioOutput::open(clock, warning);
    ASSERT_NE(audio, nullptr) << warning;
    const auto frames = [&](int count) {
        for (int frame = 0; frame < count; ++frame) {
            for (const auto& w : kSetUpWrites) audio->oplWrite(clock.nowUs(), w.reg, w.value);
            audio->oplWrite(clock.nowUs(), 0xA0, 0x41);
            audio->oplWrite(clock.nowUs(), 0xB0, 0x2E);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        audio->drain(500);
    };
    frames(3);
    const std::uint64_t lateBefore = audio->lateWrites();
    clock.pause(std::chrono::milliseconds(150));
    frames(2);
    // Taken for the clock's offset, the pause would make every write after it late: 32 of them.
    // The dummy driver's own pacing now and then makes one frame's 16 late on a slow build.
    EXPECT_LT(audio->lateWrites() - lateBefore, 32u) << "after the pause the writes still find their samples ahead";
}

