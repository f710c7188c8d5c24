#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "loader/Loader.h"
#include "runtime/dos/ProgramExit.h"
#include "runtime/sound/Opl2Chip.h"
#include "runtime/sound/OplRenderer.h"
#include "support/HeadlessMachine.h"
#include "support/InstalledOplCore.h"
#include "support/OplRecorders.h"

using testing_support::kSetUpWrites;

namespace {

// The breakout's instrument, then a note keyed on.
void startNote(rt::Opl2Chip& chip, std::uint8_t a0, std::uint8_t b0) {
    for (const auto& w : kSetUpWrites) chip.writeRegister(w.reg, w.value);
    chip.writeRegister(0xA0, a0);
    chip.writeRegister(0xB0, b0);
}

std::vector<std::int16_t> generate(rt::Opl2Chip& chip, std::size_t count) {
    std::vector<std::int16_t> out(count);
    for (auto& s : out) s = chip.generateSample();
    return out;
}

// Frequency from the rising zero crossings between the first and the last one.
double pitchHz(const std::vector<std::int16_t>& samples) {
    std::vector<double> crossings;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            const double frac = -samples[i - 1] / static_cast<double>(samples[i] - samples[i - 1]);
            crossings.push_back(static_cast<double>(i - 1) + frac);
        }
    }
    if (crossings.size() < 2) return 0;
    return (crossings.size() - 1) * rt::kOplSampleRateHz / (crossings.back() - crossings.front());
}

}  // namespace

TEST(Opl2Chip, ResetChipIsSilent) {
    rt::Opl2Chip chip;
    for (const std::int16_t s : generate(chip, 5000)) ASSERT_EQ(s, 0);
    startNote(chip, 0x41, 0x2E);
    generate(chip, 1000);
    chip.reset();
    for (const std::int16_t s : generate(chip, 5000)) ASSERT_EQ(s, 0) << "reset stops a sounding note at once";
}

TEST(Opl2Chip, NotesSoundAtTheChipsFrequencyFormula) {
    struct Case {
        std::uint8_t a0, b0;
        double hz;  // F-number x 49716 / 2^(20 - block)
    };
    const Case cases[] = {
        {0x41, 0x2E, 218.86},  // F-number 577, block 3: the A that the table calls 440
        {0xAE, 0x22, 32.53},   // 686 in block 0: the lowest note
        {0x87, 0x3E, 3924.6},  // 647 in block 7: the highest
    };
    for (const Case& c : cases) {
        rt::Opl2Chip chip;
        startNote(chip, c.a0, c.b0);
        // The modulator silenced, the carrier is a plain sine: one rising zero crossing a period.
        chip.writeRegister(0x40, 0x3F);
        // Half a second, skipping the attack; vibrato wobbles the pitch by a few cents at most.
        generate(chip, 2000);
        EXPECT_NEAR(pitchHz(generate(chip, rt::kOplSampleRateHz / 2)), c.hz, c.hz * 0.002)
            << std::hex << int(c.a0) << " " << int(c.b0);
    }
}

TEST(Opl2Chip, OneVoiceAtFullLevelPeaksNearMinusEighteenDecibels) {
    rt::Opl2Chip chip;
    startNote(chip, 0x41, 0x2E);
    int peak = 0;
    for (const std::int16_t s : generate(chip, 20000)) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 3000);
    EXPECT_LT(peak, 5000);
}

// A reference: the chip driven by hand, with the write made just before sample `at`.
std::vector<std::int16_t> renderByHand(std::size_t at, std::size_t total) {
    rt::Opl2Chip chip;
    for (const auto& w : kSetUpWrites) chip.writeRegister(w.reg, w.value);
    chip.writeRegister(0xA0, 0x41);
    std::vector<std::int16_t> out = generate(chip, at);
    chip.writeRegister(0xB0, 0x2E);
    const auto rest = generate(chip, total - at);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

TEST(OplRenderer, AWriteTakesEffectJustBeforeTheSampleOfItsTime) {
    struct Case {
        std::uint64_t timeUs;
        std::size_t sample;  // floor(T x 49716 / 1 s)
    };
    const Case cases[] = {{0, 0}, {1000, 49}, {3000, 149}, {20'000, 994}, {20'123, 1000}, {100'000, 4971}};
    for (const Case& c : cases) {
        rt::OplRenderer renderer;
        for (const auto& w : kSetUpWrites) renderer.oplWrite(0, w.reg, w.value);
        renderer.oplWrite(0, 0xA0, 0x41);
        renderer.oplWrite(c.timeUs, 0xB0, 0x2E);
        renderer.renderUntil(150'000);
        const auto samples = renderer.takeSamples();
        ASSERT_EQ(samples.size(), 7457u);
        EXPECT_EQ(samples, renderByHand(c.sample, samples.size())) << c.timeUs << " us";
        if (c.sample > 0) {
            EXPECT_NE(samples, renderByHand(c.sample - 1, samples.size())) << c.timeUs << " us";
        }
        EXPECT_NE(samples, renderByHand(c.sample + 1, samples.size())) << c.timeUs << " us";
    }
}

TEST(OplRenderer, HandsOverSamplesInPiecesWithoutLosingCount) {
    rt::OplRenderer renderer;
    renderer.renderUntil(10'000);
    EXPECT_EQ(renderer.takeSamples().size(), 497u);
    EXPECT_TRUE(renderer.takeSamples().empty());
    renderer.renderUntil(5'000);  // the past: nothing
    EXPECT_TRUE(renderer.takeSamples().empty());
    renderer.renderUntil(1'000'000);
    EXPECT_EQ(renderer.takeSamples().size(), 49716u - 497u);
    EXPECT_EQ(renderer.samplesRendered(), 49716u);
}

// The program's core (compiled at -O3 from Debian's adplug source when that was fetched) against
// Debian's libadplug: the same samples, one for one, for every register write of the whole show,
// each made just before the sample of its time as the renderer makes it.
TEST(Opl2Chip, GivesTheInstalledLibadplugsSamplesForTheWholeShow) {
    testing_support::InstalledOplCore installed;
    ASSERT_EQ(installed.error(), "");
    if (installed.isTheProgramsCore()) GTEST_SKIP() << "the program links the installed libadplug itself";

    // As the golden run: Enter at the warning, space in the orbit, a key in the breakout, 12:34:56.78.
    auto config = testing_support::HeadlessMachine::withKeys("0:enter,33000:space,40000:a", 45000);
    config.startCentiseconds = 4'529'678;
    testing_support::HeadlessMachine m(config);
    testing_support::TimedRecorder recorder;
    m.opl.sinks.push_back(&recorder);
    ASSERT_EQ(m.run(show::runLoader), rt::kExitNormal);
    const auto sampleAt = [](std::uint64_t timeUs) { return timeUs * rt::kOplSampleRateHz / 1'000'000; };
    const std::uint64_t end = sampleAt(m.machine.nowUs());

    rt::Opl2Chip program;
    std::uint64_t sample = 0, sounding = 0;
    const auto renderTo = [&](std::uint64_t target) {
        for (; sample < target; ++sample) {
            const std::int16_t expected = installed.generateSample();
            const std::int16_t actual = program.generateSample();
            if (actual != expected) return false;
            if (actual != 0) ++sounding;
        }
        return true;
    };
    for (const auto& w : recorder.writes) {
        ASSERT_TRUE(renderTo(sampleAt(w.timeUs))) << "first different sample " << sample << ", at "
                                                  << sample * 1000.0 / rt::kOplSampleRateHz << " ms";
        installed.writeRegister(w.reg, w.value);
        program.writeRegister(w.reg, w.value);
    }
    ASSERT_TRUE(renderTo(end)) << "first different sample " << sample;
    EXPECT_GT(recorder.writes.size(), 1000u);
    EXPECT_GT(sounding, end / 20) << "the comparison heard the breakout's tones, not only silence";
}
