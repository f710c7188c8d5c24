#include "runtime/capture/ProgressWatch.h"

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/dos/StopRequest.h"

namespace rt {
namespace {

constexpr std::uint64_t kStallUs = 2'000'000;
constexpr std::uint64_t kStallWhenStoppingUs = 250'000;

// The CPU time the process has used, in clock ticks; a stopped process counts as using none.
std::uint64_t cpuTicksOf(pid_t pid, bool& running) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    running = false;
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    fields >> state;
    // Fields 4 to 13 come before utime and stime.
    std::string skipped;
    for (int i = 0; i < 10; ++i) fields >> skipped;
    std::uint64_t user = 0, system = 0;
    fields >> user >> system;
    running = state != "T" && state != "t" && state != "Z";
    return user + system;
}

}  // namespace

std::uint64_t monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

ProgressWatch::ProgressWatch(pid_t pid) : pid_(pid), lastProgressUs_(monotonicMicroseconds()) {
    bool running = false;
    cpuTicks_ = cpuTicksOf(pid_, running);
}

void ProgressWatch::progressed() { lastProgressUs_ = monotonicMicroseconds(); }

bool ProgressWatch::stuck() {
    bool running = false;
    const std::uint64_t ticks = cpuTicksOf(pid_, running);
    if (running && ticks != cpuTicks_) {
        cpuTicks_ = ticks;
        progressed();
        return false;
    }
    const std::uint64_t limit = rt::stopRequested() ? kStallWhenStoppingUs : kStallUs;
    return monotonicMicroseconds() - lastProgressUs_ > limit;
}

}  // namespace rt
