#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/sound/core/OplRest.h"
#include "support/InstalledOplCore.h"

namespace {

// Register writes that keep the channels coming to rest and waking: notes on every channel, their
// frequencies cleared after key-off, fast and slow envelopes, feedback, waveforms, the percussion.
class WriteStream {
public:
    WriteStream(std::uint32_t seed, bool rhythm) : random_(seed), rhythm_(rhythm) {}

    using Write = std::pair<std::uint8_t, std::uint8_t>;

    std::vector<Write> next() {
        const int channel = pick(0, 8);
        const auto reg = [&](int base) { return static_cast<std::uint8_t>(base + channel); };
        // Operator 1 or 2 of the channel, at an operator register.
        const auto op = [&](int base, int which) {
            return static_cast<std::uint8_t>(base + (channel / 3) * 8 + channel % 3 + which * 3);
        };
        switch (pick(0, 9)) {
        case 0:
            return {{reg(0xA0), byte()}};
        case 1:
        case 2:
            // Key on, a block and the F-number's top bits.
            return {{reg(0xB0), static_cast<std::uint8_t>(0x20 | (byte() & 0x1F))}};
        case 3:
            return {{reg(0xB0), static_cast<std::uint8_t>(byte() & 0x1F)}};
        case 4:
            // Key off with the F-number cleared and a quick release: the channel may come to rest,
            // holding the phase it reached.
            return {{reg(0xB0), 0}, {reg(0xA0), 0}, {op(0x80, 0), static_cast<std::uint8_t>(byte() | 0x0F)},
                    {op(0x80, 1), static_cast<std::uint8_t>(byte() | 0x0F)}};
        case 5: {
            constexpr std::array<int, 5> kOperatorBases = {0x20, 0x40, 0x60, 0x80, 0xE0};
            return {{op(kOperatorBases[pick(0, 4)], pick(0, 1)), byte()}};
        }
        case 6:
            return {{reg(0xC0), byte()}};
        case 7:
            return {{0xBD, static_cast<std::uint8_t>(rhythm_ ? byte() : byte() & 0xC0)}};
        default: {
            // The global registers, and addresses that belong to no operator or channel.
            constexpr std::array<std::uint8_t, 9> kOthers = {0x01, 0x04, 0x08, 0x26, 0x3E, 0xA9, 0xB9, 0xCF, 0xF6};
            return {{kOthers[pick(0, 8)], byte()}};
        }
        }
    }

    int gap(int longest) { return pick(0, longest); }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::uint8_t byte() { return static_cast<std::uint8_t>(pick(0, 255)); }

    std::mt19937 random_;
    bool rhythm_;
};

struct RestCase {
    std::string name;
    std::uint32_t seed;
    int longestGap;  // samples between writes
    bool rhythm;
};

void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }

class OplRestAgainstTheInstalledCore : public ::testing::TestWithParam<RestCase> {};

// Both outputs of every sample, the core's own update against the one that leaves the channels at
// rest alone, with the rest actually reached and left again many times.
TEST_P(OplRestAgainstTheInstalledCore, GivesItsSamplesWhileChannelsRestAndWake) {
    testing_support::InstalledOplCore installed;
    ASSERT_EQ(installed.error(), "");
    if (installed.isTheProgramsCore()) GTEST_SKIP() << "the program links the installed libadplug itself";

    const RestCase& c = GetParam();
    auto chip = std::make_unique<opl3_chip>();
    OPL3_Reset(chip.get(), 49716);
    OplRest rest;
    OplRest_reset(&rest);
    WriteStream stream(c.seed, c.rhythm);

    constexpr std::uint32_t kOpl2Channels = (1u << 9) - 1;
    constexpr int kSamples = 49716 * 6;
    int restingSamples = 0, wakes = 0;
    std::uint32_t wasRunning = rest.running;
    int untilWrite = 0;
    for (int sample = 0; sample < kSamples; ++sample) {
        while (untilWrite == 0) {
            for (const auto& [reg, value] : stream.next()) {
                installed.writeRegister(reg, value);
                OPL3_WriteReg(chip.get(), reg, value);
                OplRest_written(&rest, chip.get(), reg);
            }
            untilWrite = stream.gap(c.longestGap);
        }
        --untilWrite;
        Bit16s expected[2] = {0, 0}, actual[2] = {0, 0};
        installed.generateFrame(expected);
        OplRest_generate(&rest, chip.get(), actual);
        ASSERT_EQ(actual[0], expected[0]) << "left output, sample " << sample;
        ASSERT_EQ(actual[1], expected[1]) << "right output, sample " << sample;
        if ((rest.running & kOpl2Channels) != kOpl2Channels) ++restingSamples;
        wakes += __builtin_popcount(rest.running & ~wasRunning & kOpl2Channels);
        wasRunning = rest.running;
    }
    EXPECT_GT(restingSamples, kSamples / 4) << "the stream let channels rest";
    EXPECT_GT(wakes, 10) << "and woke them again";
}

INSTANTIATE_TEST_SUITE_P(Streams, OplRestAgainstTheInstalledCore,
                         ::testing::Values(RestCase{"SparseWrites", 1, 2000, false},
                                           RestCase{"DenseWrites", 2, 300, false},
                                           RestCase{"SparseWithPercussion", 3, 2000, true},
                                           RestCase{"DenseWithPercussion", 4, 300, true}),
                         [](const auto& info) { return info.param.name; });

// A write to the second register bank leaves the OPL2's channels: from then on every sample is the
// core's full update, still the same samples.
TEST(OplRest, AfterASecondBankWriteEveryChannelRuns) {
    testing_support::InstalledOplCore installed;
    ASSERT_EQ(installed.error(), "");
    if (installed.isTheProgramsCore()) GTEST_SKIP() << "the program links the installed libadplug itself";

    auto chip = std::make_unique<opl3_chip>();
    OPL3_Reset(chip.get(), 49716);
    OplRest rest;
    OplRest_reset(&rest);
    // The installed core's wrapper writes the first bank only: the second bank by its own call.
    const auto write = [&](std::uint16_t reg, std::uint8_t value) {
        OPL3_WriteReg(chip.get(), reg, value);
        OplRest_written(&rest, chip.get(), reg);
        installed.writeRegisterOfEitherBank(reg, value);
    };
    const auto compare = [&](int samples) {
        for (int sample = 0; sample < samples; ++sample) {
            Bit16s expected[2] = {0, 0}, actual[2] = {0, 0};
            installed.generateFrame(expected);
            OplRest_generate(&rest, chip.get(), actual);
            if (actual[0] != expected[0] || actual[1] != expected[1]) return sample;
        }
        return -1;
    };
    struct Phase {
        std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
        int samples;
    };
    // OPL3 mode, channel 0 and its pair 3 joined into four operators with quick releases, a note;
    // then silence with the F-number cleared (the pair's too), long enough for a channel to rest;
    // then a note written to channel 0 alone, which keys its pair on as well.
    const std::array<Phase, 3> phases = {{
        {{{0x105, 0x01}, {0x104, 0x01}, {0xC0, 0x31}, {0x63, 0xF0}, {0x80, 0x0F}, {0x83, 0x0F}, {0x88, 0x0F},
          {0x8B, 0x0F}, {0xA0, 0x81}, {0xB0, 0x31}},
         5000},
        {{{0xB0, 0x00}, {0xA0, 0x00}}, 20000},
        {{{0xA0, 0x81}, {0xB0, 0x31}}, 5000},
    }};
    EXPECT_EQ(compare(10), -1);
    EXPECT_EQ(rest.running, 0u) << "a reset chip rests from its first sample";
    for (std::size_t i = 0; i < phases.size(); ++i) {
        for (const auto& [reg, value] : phases[i].writes) write(reg, value);
        EXPECT_EQ(compare(phases[i].samples), -1) << "first different sample of phase " << i;
    }
    EXPECT_NE(rest.whole, 0);
}

}  // namespace
