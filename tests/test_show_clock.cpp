#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/realtime/ShowClock.h"

namespace {

// A report of another clock (the page's sound output) put on the show's clock, which the test
// starts and pauses at moments of its own.
struct Report {
    const char* name;
    std::uint64_t liveFromMonoUs;  // when real time began
    std::uint64_t liveFromShowUs;  // the show's time then: later than 0 after a start point
    std::uint64_t pausedUs;
    double reportMonoUs;
    double showUs;
};

class ShowClockReport : public testing::TestWithParam<Report> {};

}  // namespace

TEST_P(ShowClockReport, IsTheShowsTimeOfTheReportedMoment) {
    const Report& report = GetParam();
    rt::ShowClock clock;
    clock.startAt(report.liveFromMonoUs, report.liveFromShowUs);
    clock.addPause(report.pausedUs);
    EXPECT_DOUBLE_EQ(clock.showTimeOf(report.reportMonoUs), report.showUs);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ShowClockReport,
    testing::Values(Report{"FromTheStart", 5'000'000, 0, 0, 7'250'000.5, 2'250'000.5},
                    Report{"AfterAPause", 5'000'000, 0, 1'000'000, 7'000'000, 1'000'000},
                    Report{"BeforeTheStart", 5'000'000, 0, 0, 4'900'000, -100'000},
                    // A start point a minute in, reached 2 s after the host started.
                    Report{"StartPointPastTheUptime", 2'000'000, 60'000'000, 0, 2'500'000.25, 60'500'000.25},
                    Report{"StartPointPastTheUptimeThenAPause", 2'000'000, 60'000'000, 300'000, 3'000'000, 60'700'000},
                    Report{"BeforeTheStartPointWasReached", 2'000'000, 60'000'000, 0, 1'900'000, 59'900'000}),
    [](const testing::TestParamInfo<Report>& info) { return std::string(info.param.name); });

TEST(ShowClock, ReadsAReportedMomentAsItReadsItsOwn) {
    rt::ShowClock clock;
    clock.startAt(2'000'000, 60'000'000);
    clock.addPause(123'456);
    for (const std::uint64_t monoUs : {2'123'456ull, 3'000'000ull, 90'000'000ull}) {
        EXPECT_DOUBLE_EQ(clock.showTimeOf(static_cast<double>(monoUs)), static_cast<double>(clock.showUs(monoUs))) << monoUs;
    }
}
