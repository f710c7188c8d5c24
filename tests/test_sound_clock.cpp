#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "runtime/sound/OplPlayback.h"
#include "runtime/sound/SampleClock.h"
#include "runtime/sound/SpscRing.h"
#include "support/OplRecorders.h"

namespace {

constexpr double kRate = 49716;
constexpr std::uint64_t kBlock = 256;
constexpr double kLeadUs = 10'150;

struct DeviceModel {
    double driftPpm = 0;      // the sound card's crystal against the system clock
    double jitterUs = 0;      // how late a callback may come, uniformly
    int prefillBlocks = 0;    // blocks asked for at once when the device starts
    double stallAtS = -1;     // a stall of stallUs from this moment on (underrun)
    double stallUs = 0;
    double startUs = 500'000;  // the first block asked for
};

struct Placement {
    double timeUs;        // when the write was made
    std::uint64_t sample; // where it took effect
    bool late;
};

// Runs the clock against a simulated device for `seconds`, with a write every 20 ms after the first second;
// each write is placed the way the audio thread places it, at the first block that reaches its sample.
std::vector<Placement> simulate(const DeviceModel& device, double seconds, double firstWriteUs = 1e6,
                                double leadUs = kLeadUs) {
    rt::SampleClock clock(kRate, leadUs);
    std::mt19937 random(42);
    std::uniform_real_distribution<double> lateness(0, device.jitterUs);
    const double usPerSample = 1e6 / (kRate * (1 + device.driftPpm * 1e-6));
    const double kStartUs = device.startUs;
    std::vector<Placement> placements;
    double nextWriteUs = firstWriteUs;
    for (std::uint64_t block = 0;; ++block) {
        const std::uint64_t first = block * kBlock;
        const double ideal = kStartUs + static_cast<double>(block > static_cast<std::uint64_t>(device.prefillBlocks)
                                                                ? first - device.prefillBlocks * kBlock
                                                                : 0) *
                                            usPerSample;
        // The device starts playing with the first block it is given, so that one is on time by definition.
        double nowUs = ideal + (block == 0 ? 0 : lateness(random));
        if (device.stallAtS >= 0 && ideal >= device.stallAtS * 1e6) nowUs += device.stallUs;
        if (nowUs > seconds * 1e6) break;
        clock.observe(first, nowUs);
        while (nextWriteUs <= nowUs) {
            const double at = std::floor(clock.sampleFor(nextWriteUs));
            if (at >= static_cast<double>(first + kBlock)) break;
            placements.push_back({nextWriteUs, static_cast<std::uint64_t>(std::max(at, static_cast<double>(first))),
                                  at < static_cast<double>(first) - rt::OplPlayback::kLateSlackSamples});
            nextWriteUs += 20'000;
        }
    }
    return placements;
}

// How long after its write each placed write sounds on the device's own clock, less a constant.
double latencyUs(const Placement& p, double driftPpm) {
    return static_cast<double>(p.sample) * 1e6 / (kRate * (1 + driftPpm * 1e-6)) - p.timeUs;
}

}  // namespace

TEST(SampleClock, KeepsTonesInPlaceOverAnHourOfDriftAndJitter) {
    struct Case {
        const char* what;
        DeviceModel device;
    };
    const Case cases[] = {
        {"an exact device", {}},
        {"80 ppm fast, 2 ms jitter", {80, 2000, 0}},
        {"80 ppm slow, 2 ms jitter, a start-up burst", {-80, 2000, 3}},
        {"30 ppm fast, 4 ms jitter", {30, 4000, 2}},
        {"3% slow, as SDL's disk driver runs", {-30'000, 1000, 0}},
    };
    for (const Case& c : cases) {
        const auto placements = simulate(c.device, 3600);
        ASSERT_GT(placements.size(), 170'000u);
        // Settled after a minute: from then on no write misses its sample, the latency holds still
        // within 0.1 ms and does not wander, and tones stay 20 ms apart on the device's clock.
        std::vector<double> settled;
        std::uint64_t late = 0;
        double firstMinute = 0, lastMinute = 0;
        int inFirst = 0, inLast = 0;
        for (std::size_t i = 0; i < placements.size(); ++i) {
            const Placement& p = placements[i];
            if (p.timeUs < 60e6) continue;
            late += p.late;
            const double latency = latencyUs(p, c.device.driftPpm);
            settled.push_back(latency);
            if (p.timeUs < 120e6) firstMinute += latency, ++inFirst;
            if (p.timeUs > 3540e6) lastMinute += latency, ++inLast;
            if (i > 0) {
                const double spacing = static_cast<double>(p.sample - placements[i - 1].sample);
                ASSERT_NEAR(spacing, 0.02 * kRate * (1 + c.device.driftPpm * 1e-6), 1.5) << c.what << " at " << p.timeUs;
            }
        }
        EXPECT_EQ(late, 0u) << c.what;
        double mean = 0;
        for (const double v : settled) mean += v;
        mean /= static_cast<double>(settled.size());
        double spread = 0;
        for (const double v : settled) spread = std::max(spread, std::fabs(v - mean));
        EXPECT_LT(spread, 100) << c.what << ": latency varies by up to " << spread << " us";
        EXPECT_NEAR(firstMinute / inFirst, lastMinute / inLast, 50) << c.what << ": the latency drifted";
        // Samples take effect the lead before their block is asked for, which on average comes half the
        // jitter late; the device plays a block a fixed time after asking (here: at once, less the start-up burst).
        const double burstUs = c.device.prefillBlocks * kBlock * 1e6 / (kRate * (1 + c.device.driftPpm * 1e-6));
        EXPECT_NEAR(mean + 500'000, kLeadUs - c.device.jitterUs / 2 + burstUs, 200) << c.what;
    }
}

// A device held still until the show's first write is asked for its first block just after it. The
// tones from that first one on keep the latency a device running since start-up gives them, within
// what its own jitter lets the reports tell: the mapping is measured while they play, and never jumps.
TEST(SampleClock, ADeviceStartedAtTheFirstWritePlacesEveryToneFromTheFirstOn) {
    struct Case {
        const char* what;
        DeviceModel device;
    };
    constexpr double kFirstWriteUs = 33'774'000;
    const Case cases[] = {
        {"an exact device", {0, 0, 0, -1, 0, kFirstWriteUs + 100}},
        {"80 ppm fast, 0.05 ms jitter", {80, 50, 0, -1, 0, kFirstWriteUs + 150}},
        {"80 ppm slow, 0.2 ms jitter", {-80, 200, 0, -1, 0, kFirstWriteUs + 150}},
        {"3% fast, as SDL's dummy driver runs", {30'000, 50, 0, -1, 0, kFirstWriteUs + 50}},
        {"3% slow, as SDL's disk driver runs", {-30'000, 50, 0, -1, 0, kFirstWriteUs + 80}},
    };
    for (const Case& c : cases) {
        const auto placements = simulate(c.device, kFirstWriteUs / 1e6 + 12, kFirstWriteUs);
        ASSERT_GT(placements.size(), 500u) << c.what;
        EXPECT_EQ(placements.front().timeUs, kFirstWriteUs) << c.what;
        std::uint64_t late = 0;
        double settled = 0;
        int inSettled = 0;
        for (const Placement& p : placements) {
            late += p.late;
            if (p.timeUs > kFirstWriteUs + 6e6) settled += latencyUs(p, c.device.driftPpm), ++inSettled;
        }
        settled /= inSettled;
        EXPECT_EQ(late, 0u) << c.what;
        // As a device running since start-up plays them (see the test above), whose first block came at the same time.
        EXPECT_NEAR(settled + c.device.startUs, kLeadUs - c.device.jitterUs / 2, 50) << c.what;
        const double allowedUs = std::max(100.0, c.device.jitterUs);
        for (const Placement& p : placements) {
            ASSERT_NEAR(latencyUs(p, c.device.driftPpm), settled, allowedUs)
                << c.what << ": the tone written " << (p.timeUs - kFirstWriteUs) / 1000 << " ms after the first";
        }
    }
}

TEST(SampleClock, AStallSetsTheMappingAfreshAndItSettlesAgain) {
    DeviceModel device{50, 1000, 0, 300, 250'000};
    const auto placements = simulate(device, 600);
    std::uint64_t lateAfterStall = 0;
    std::vector<double> before, after;
    for (const Placement& p : placements) {
        if (p.timeUs > 300e6 && p.timeUs < 301e6) lateAfterStall += p.late;
        if (p.timeUs > 200e6 && p.timeUs < 290e6) before.push_back(latencyUs(p, 50));
        if (p.timeUs > 400e6) after.push_back(latencyUs(p, 50));
    }
    EXPECT_GT(lateAfterStall, 0u) << "the writes of the stalled stretch sound at once";
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    // The device now plays everything 250 ms later than before; writes keep the same latency to its output.
    const double shift = after.front() - before.back();
    EXPECT_NEAR(shift, -250'000, 2000);
    for (const double v : after) ASSERT_NEAR(v, after.front(), 150);
}

// Headless Chromium's output clock can skip some milliseconds ahead of the page's clock and stay
// there; a device can change its buffering. That is a new latency, not a new rate: the tones
// written after it keep their places on the show's clock (the latency is given back at a pace
// no one hears, 0.4 ms in 20 s), and none comes late.
TEST(SampleClock, ALastingStepInTheReportsLeavesTheTonesWhereTheShowPutThem) {
    struct Case {
        const char* what;
        DeviceModel device;
        double leadUs;
    };
    const Case cases[] = {
        {"reports 9.85 ms early from 40 s on, the page's lead", {0, 200, 0, 40, -9'850}, 72'000},
        {"reports 8 ms late from 40 s on", {30, 200, 0, 40, 8'000}, kLeadUs},
    };
    for (const Case& c : cases) {
        const auto placements = simulate(c.device, 100, 1e6, c.leadUs);
        std::vector<double> before;
        std::uint64_t late = 0;
        double worstUs = 0;
        for (const Placement& p : placements) {
            late += p.late;
            const double latency = latencyUs(p, c.device.driftPpm);
            if (p.timeUs > 30e6 && p.timeUs < 40e6) before.push_back(latency);
            if (p.timeUs > 40e6 && p.timeUs < 60e6 && !before.empty()) worstUs = std::max(worstUs, std::fabs(latency - before.back()));
        }
        ASSERT_FALSE(before.empty()) << c.what;
        EXPECT_EQ(late, 0u) << c.what;
        EXPECT_LT(worstUs, 600) << c.what << ": a tone moved " << worstUs << " us off the show's clock";
    }
}

// A sound server's stream can take its first block and then stand still for a second or two
// before it plays on. The device's rate is not measured across that stand-still: from the first
// write on, no write misses its sample and the latency holds still.
TEST(SampleClock, AStandStillJustAfterTheStartDoesNotSkewTheMapping) {
    struct Case {
        const char* what;
        DeviceModel device;
    };
    constexpr double kStartUs = 500'000;
    const Case cases[] = {
        {"2 s still after the first block, 700 ppm fast", {700, 200, 0, kStartUs / 1e6 + 1e-6, 2e6, kStartUs}},
        {"1.2 s still after the first block", {0, 200, 0, kStartUs / 1e6 + 1e-6, 1.2e6, kStartUs}},
        {"1 s still three seconds in, 80 ppm slow", {-80, 200, 0, kStartUs / 1e6 + 3, 1e6, kStartUs}},
    };
    constexpr double kFirstWriteUs = 8e6;
    for (const Case& c : cases) {
        const auto placements = simulate(c.device, 30, kFirstWriteUs);
        ASSERT_GT(placements.size(), 1000u) << c.what;
        std::uint64_t late = 0;
        for (const Placement& p : placements) late += p.late;
        EXPECT_EQ(late, 0u) << c.what;
        const double firstUs = latencyUs(placements.front(), c.device.driftPpm);
        for (const Placement& p : placements) {
            ASSERT_NEAR(latencyUs(p, c.device.driftPpm), firstUs, 100 + c.device.jitterUs)
                << c.what << ": the tone written " << (p.timeUs - kFirstWriteUs) / 1000 << " ms after the first";
        }
    }
}

namespace {

struct MadeWrite {
    std::int64_t madeUs;  // when the show made it
    rt::TimedOplWrite write;
};

struct Played {
    std::vector<std::int16_t> samples;
    std::uint64_t lateWrites = 0;
    bool allTaken = false;
};

// The writes through the audio thread's playback, the set-up first at a time that maps to sample 0;
// blocks are asked for every 256 samples of exact time from 0 on, and each write is queued once
// that clock has reached the moment it was made.
Played playThrough(const std::vector<MadeWrite>& writes, std::uint64_t blocks) {
    rt::OplWriteQueue queue;
    rt::OplPlayback playback(queue, kLeadUs);
    for (const auto& w : testing_support::kSetUpWrites) queue.push({-10'150, w.reg, w.value});
    Played played;
    std::size_t next = 0;
    for (std::uint64_t block = 0; block < blocks; ++block) {
        const auto nowUs = static_cast<std::int64_t>(static_cast<double>(block * kBlock) * 1e6 / kRate);
        while (next < writes.size() && writes[next].madeUs <= nowUs) queue.push(writes[next++].write);
        std::vector<std::int16_t> out(kBlock);
        playback.render(out.data(), out.size(), nowUs);
        played.samples.insert(played.samples.end(), out.begin(), out.end());
    }
    played.lateWrites = playback.lateWrites();
    played.allTaken = next == writes.size() && queue.empty();
    return played;
}

// The same writes by hand, each at floor((T + lead) x rate), whenever it was made.
std::vector<std::int16_t> renderedByHand(const std::vector<MadeWrite>& writes, std::size_t length) {
    rt::Opl2Chip chip;
    for (const auto& w : testing_support::kSetUpWrites) chip.writeRegister(w.reg, w.value);
    std::vector<std::int16_t> expected;
    for (const MadeWrite& m : writes) {
        const auto at = static_cast<std::size_t>(std::floor((static_cast<double>(m.write.timeUs) + kLeadUs) * kRate / 1e6));
        while (expected.size() < at) expected.push_back(chip.generateSample());
        chip.writeRegister(m.write.reg, m.write.value);
    }
    while (expected.size() < length) expected.push_back(chip.generateSample());
    return expected;
}

// Where two renders first differ; their length when they do not.
std::size_t firstDifference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return at;
}

}  // namespace

TEST(OplPlayback, AppliesEachWriteAtTheSampleItsTimeMapsTo) {
    // A tone from 100 ms to 120 ms, and one at 140 ms, each made at its moment.
    const std::vector<MadeWrite> tones = {{100'000, {100'000, 0xA0, 0x41}}, {100'000, {100'000, 0xB0, 0x2E}},
                                          {120'000, {120'000, 0xB0, 0x0E}}, {140'000, {140'000, 0xA0, 0x6B}},
                                          {140'000, {140'000, 0xB0, 0x39}}};
    const Played played = playThrough(tones, 40);
    EXPECT_EQ(played.lateWrites, 0u);
    EXPECT_TRUE(played.allTaken);
    EXPECT_TRUE(played.samples == renderedByHand(tones, played.samples.size()));
}

// Between two pictures the window's show runs up to a frame ahead of real time, so its writes
// reach the queue early by varying amounts. Each still sounds at its own moment on the show's
// clock: a tone stamped 100 ms and made 12 ms early, one at 200 ms made on time, and one at
// 300 ms made a whole frame early, each at floor((T + lead) x rate).
TEST(OplPlayback, AWriteMadeEarlySoundsAtItsOwnMoment) {
    const std::vector<MadeWrite> made = {
        {88'000, {100'000, 0xA0, 0x41}}, {88'000, {100'000, 0xB0, 0x2E}}, {98'000, {110'000, 0xB0, 0x0E}},
        {200'000, {200'000, 0xA0, 0x6B}}, {200'000, {200'000, 0xB0, 0x39}}, {212'000, {212'000, 0xB0, 0x19}},
        {285'715, {300'000, 0xA0, 0x41}}, {285'715, {300'000, 0xB0, 0x2E}}, {295'715, {310'000, 0xB0, 0x0E}},
    };
    const Played played = playThrough(made, 80);
    EXPECT_EQ(played.lateWrites, 0u);
    EXPECT_TRUE(played.allTaken);
    const std::vector<std::int16_t> expected = renderedByHand(made, played.samples.size());
    EXPECT_EQ(firstDifference(played.samples, expected), played.samples.size()) << "the first sample unlike the exact render";
}

TEST(OplPlayback, AWriteThatComesTooLateSoundsAtOnceAndIsCounted) {
    rt::OplWriteQueue queue;
    rt::OplPlayback playback(queue, kLeadUs);
    std::vector<std::int16_t> out(kBlock);
    for (int block = 0; block < 20; ++block) {
        playback.render(out.data(), out.size(), static_cast<std::int64_t>(block * kBlock * 1e6 / kRate));
    }
    // Made 50 ms ago: its sample was rendered long since.
    const auto now = static_cast<std::int64_t>(20 * kBlock * 1e6 / kRate);
    for (const auto& w : testing_support::kSetUpWrites) queue.push({now - 50'000, w.reg, w.value});
    queue.push({now - 50'000, 0xA0, 0x41});
    queue.push({now - 50'000, 0xB0, 0x2E});
    playback.render(out.data(), out.size(), now);
    EXPECT_EQ(playback.lateWrites(), 16u);
    EXPECT_TRUE(queue.empty());
    EXPECT_NE(out[8], 0) << "the tone starts at the block's start";
}

TEST(SpscRing, RefusesWhenFullAndKeepsOrderAcrossThreads) {
    rt::SpscRing<int, 4> small;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(small.push(i));
    EXPECT_FALSE(small.push(4));
    EXPECT_EQ(*small.front(), 0);
    small.pop();
    EXPECT_TRUE(small.push(4));
    int out[8];
    EXPECT_EQ(small.pop(out, 8), 4u);
    EXPECT_EQ((std::vector<int>(out, out + 4)), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(small.front(), nullptr);

    // One producer, one consumer, a small ring: every item arrives once, in order.
    rt::SpscRing<std::uint64_t, 64> ring;
    constexpr std::uint64_t kItems = 2'000'000;
    std::thread producer([&ring] {
        for (std::uint64_t i = 0; i < kItems;) {
            if (ring.push(i)) ++i;
        }
    });
    std::uint64_t expected = 0;
    bool inOrder = true;
    while (expected < kItems) {
        if (const std::uint64_t* item = ring.front()) {
            inOrder = inOrder && *item == expected;
            ring.pop();
            ++expected;
        }
    }
    producer.join();
    EXPECT_TRUE(inOrder);
}

// A jump: a tone sounding and a tone queued ahead of its moment are both stale once the show
// starts again elsewhere. After the restart the chip is silent at once, nothing queued before
// it sounds, and the writes after it play from a chip at power-on.
TEST(OplPlayback, ARestartSilencesTheChipAndDropsWhatWasQueuedBeforeIt) {
    rt::OplWriteQueue queue;
    rt::OplPlayback playback(queue, kLeadUs);
    for (const auto& w : testing_support::kSetUpWrites) queue.push({-10'150, w.reg, w.value});
    queue.push({0, 0xA0, 0x41});
    queue.push({0, 0xB0, 0x2E});
    std::vector<std::int16_t> out(kBlock);
    std::int64_t nowUs = 0;
    auto render = [&] {
        playback.render(out.data(), out.size(), nowUs);
        nowUs += static_cast<std::int64_t>(kBlock * 1e6 / kRate);
        return std::any_of(out.begin(), out.end(), [](std::int16_t s) { return s != 0; });
    };
    for (int block = 0; block < 8; ++block) render();
    ASSERT_TRUE(render()) << "the tone does not sound before the jump";
    // A tone queued for 100 ms ahead, then the restart.
    queue.push({nowUs + 100'000, 0xA0, 0x6B});
    queue.push({nowUs + 100'000, 0xB0, 0x39});
    queue.push({nowUs, 0, 0, true});
    playback.restartQueued();
    bool heard = false;
    for (int block = 0; block < 40; ++block) heard = render() || heard;
    EXPECT_FALSE(heard) << "a stale tone sounds after the restart";
    EXPECT_TRUE(queue.empty());
    // The set-up and a tone after it play again.
    for (const auto& w : testing_support::kSetUpWrites) queue.push({nowUs, w.reg, w.value});
    queue.push({nowUs, 0xA0, 0x41});
    queue.push({nowUs, 0xB0, 0x2E});
    for (int block = 0; block < 8; ++block) heard = render() || heard;
    EXPECT_TRUE(heard);
}
