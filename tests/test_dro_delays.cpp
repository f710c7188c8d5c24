// A DRO of a headless run played by adplay lasts as long as the run's own WAV, long silences
// included, and its sounds come at the WAV's moments.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "support/Files.h"
#include "support/Process.h"
#include "support/WavFile.h"

using namespace testing_support;

namespace {

constexpr double kRate = 49716;
constexpr double kToleranceMs = 5;
// adplay's disk writer writes whole buffers of this many samples.
constexpr std::size_t kAdplayBuffer = 512;

// The first sample, counted per channel, loud enough to be a tone.
std::size_t firstSound(const WavFile& wav) {
    const std::size_t frames = wav.samples.size() / wav.channels;
    for (std::size_t i = 0; i < frames; ++i) {
        if (std::abs(static_cast<int>(wav.samples[i * wav.channels])) > 1000) return i;
    }
    return frames;
}

double ms(double samples) { return samples * 1000 / kRate; }

}  // namespace

TEST(DroDelays, AdplayPlaysARunWithALongSilenceForTheWavsLength) {
    const char* adplay = "/usr/bin/adplay";
    if (access(adplay, X_OK) != 0) GTEST_SKIP() << "adplay is not installed";
    struct Run {
        const char* keys;
        const char* maxMs;
        double silenceMs;  // at least, before the breakout's first tone
    };
    // The breakout starts after the orbit's key: a silence of 33.8 s, then of 40.7 s.
    const Run runs[] = {
        {"0:enter,33000:space,40000:a", "45000", 33'000},
        {"0:enter,40000:space,46000:a", "50000", 40'000},
    };
    for (const Run& run : runs) {
        TempDir dir;
        const auto loader = runLoader({"--headless", "--keys", run.keys, "--clock", "12:34:56.78", "--max-ms", run.maxMs,
                                       "--wav", dir.path("run.wav"), "--dro", dir.path("run.dro")});
        ASSERT_EQ(loader.exitCode, 0) << run.keys << ": " << loader.err;
        const auto played = runProgram({adplay, "-O", "disk", "-d", dir.path("adplay.wav"), "-o", "-e", "nuked", "--stereo",
                                        "--16bit", "-f", "49716", dir.path("run.dro")});
        ASSERT_EQ(played.exitCode, 0) << run.keys << ": " << played.err;

        const WavFile ours = parseWav(readFile(dir.path("run.wav")));
        const WavFile theirs = parseWav(readFile(dir.path("adplay.wav")));
        ASSERT_TRUE(ours.valid && theirs.valid) << run.keys;
        ASSERT_EQ(theirs.channels, 2);
        const double oursFrames = static_cast<double>(ours.samples.size());
        const double theirsFrames = static_cast<double>(theirs.samples.size() / 2);
        // adplay stops at the end of the buffer in which the file ends.
        EXPECT_GE(ms(theirsFrames), ms(oursFrames) - kToleranceMs) << run.keys;
        EXPECT_LT(ms(theirsFrames - kAdplayBuffer), ms(oursFrames) + kToleranceMs) << run.keys;

        const std::size_t oursStart = firstSound(ours);
        const std::size_t theirsStart = firstSound(theirs);
        ASSERT_GT(ms(static_cast<double>(oursStart)), run.silenceMs) << run.keys;
        EXPECT_NEAR(ms(static_cast<double>(theirsStart)), ms(static_cast<double>(oursStart)), kToleranceMs) << run.keys;
    }
}
