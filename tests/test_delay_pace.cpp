// Delays on a clock that runs by itself (the window's): each counts from the last one's
// deadline, so late wake-ups do not add up; lateness is made up by at most one VGA frame a
// Delay, and a long stall is forgiven rather than caught up.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/dos/Backend.h"
#include "runtime/dos/Machine.h"
#include "runtime/realtime/DelaySchedule.h"

namespace {

constexpr std::uint64_t kFrameUs = 1'000'000'000ull / 70086;

// Real time as a test sets it: every wait ends late by the next of the given amounts.
class LateClock final : public rt::Backend {
public:
    explicit LateClock(std::vector<std::uint64_t> lateUs) : lateUs_(std::move(lateUs)) {}
    std::uint64_t nowUs() const override { return nowUs_; }
    bool clockRunsByItself() const override { return true; }
    std::uint64_t service(pc::Pc&) override { return nowUs_; }
    void waitFor(pc::Pc& pc, std::uint64_t nowUs, std::uint64_t waitUs) override {
        waitUntil(pc, schedule.deadline(nowUs, waitUs));
    }
    void waitUntil(pc::Pc&, std::uint64_t deadlineUs) override {
        deadlines.push_back(deadlineUs);
        const std::uint64_t late = next_ < lateUs_.size() ? lateUs_[next_++] : 0;
        nowUs_ = std::max(nowUs_, deadlineUs) + late;
    }
    bool waitForKey(pc::Pc&, std::optional<std::uint64_t>) override { return false; }

    std::vector<std::uint64_t> deadlines;
    rt::DelaySchedule schedule;

private:
    std::vector<std::uint64_t> lateUs_;
    std::size_t next_ = 0;
    std::uint64_t nowUs_ = 0;
};

struct PaceCase {
    const char* name;
    std::vector<std::uint64_t> lateUs;     // how late each wait ends
    std::vector<std::uint64_t> deadlines;  // where each of the Delay(20)s must end
};

}  // namespace

TEST(DelayPace, DeadlinesStayOnTheScheduleAndLatenessIsMadeUpAFrameAtATime) {
    const PaceCase cases[] = {
        {"OnTime", {0, 0, 0, 0}, {20'000, 40'000, 60'000, 80'000}},
        {"LateWakeUpsDoNotAddUp", {3'000, 9'000, 5'000, 1'000}, {20'000, 40'000, 60'000, 80'000}},
        // 40 ms late: the next Delays are shortened by a frame each until the schedule is met.
        {"LateByTwoAndAHalfFrames",
         {40'000, 0, 0, 0, 0},
         {20'000, 80'000 - kFrameUs, 100'000 - 2 * kFrameUs, 80'000, 100'000}},
        // A stall of half a second is forgiven: the show goes on from where it is, without rushing.
        {"StallForgiven", {500'000, 0, 0}, {20'000, 540'000, 560'000}},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        LateClock clock(c.lateUs);
        rt::Machine machine(clock, {});
        for (std::size_t i = 0; i < c.deadlines.size(); ++i) machine.delay(20);
        EXPECT_EQ(clock.deadlines, c.deadlines);
    }
}

// A host that held the show back while nobody could see it (a page behind another tab, its
// timers slowed to one a second) has it make up the whole of it at once, however long, so that
// the show is where its clock says when it is seen again; once on schedule, the usual rules hold.
TEST(DelayPace, LatenessWhileUnseenIsMadeUpAtOnce) {
    struct UnseenCase {
        const char* name;
        std::vector<std::uint64_t> lateUs;
        std::vector<std::uint64_t> deadlines;
    };
    const UnseenCase cases[] = {
        // Woken a second late, twice: the Delays after each end at once until the schedule is met.
        {"SlowedTimers", {1'000'000, 0, 1'000'000}, {20'000, 40'000, 60'000, 80'000, 100'000}},
    };
    for (const UnseenCase& c : cases) {
        SCOPED_TRACE(c.name);
        LateClock clock(c.lateUs);
        clock.schedule.setUnseen(true);
        rt::Machine machine(clock, {});
        for (std::size_t i = 0; i < c.deadlines.size(); ++i) machine.delay(20);
        EXPECT_EQ(clock.deadlines, c.deadlines);
    }
}

TEST(DelayPace, SeenAgainTheShowCatchesUpAndThenForgivesStallsAgain) {
    // Woken 2 s late while unseen; then seen again, until the schedule is met; then a stall of
    // half a second, seen.
    constexpr std::size_t kCaughtUp = 102;  // Delays of 20 ms to make up 2 s and the first
    std::vector<std::uint64_t> lateUs(kCaughtUp + 2, 0);
    lateUs[0] = 2'000'000;
    lateUs[kCaughtUp] = 500'000;
    LateClock clock(lateUs);
    clock.schedule.setUnseen(true);
    rt::Machine machine(clock, {});
    machine.delay(20);
    clock.schedule.setUnseen(false);
    for (std::size_t i = 1; i < lateUs.size(); ++i) machine.delay(20);
    std::vector<std::uint64_t> expected;
    // Each ends on the schedule, at once while it lies in the past.
    for (std::size_t k = 1; k <= kCaughtUp + 1; ++k) expected.push_back(20'000 * k);
    // Back on schedule, a stall is forgiven as usual: the show goes on from where it is.
    expected.push_back(20'000 * (kCaughtUp + 1) + 500'000 + 20'000);
    EXPECT_EQ(clock.deadlines, expected);
}
