/*
 * Judges a child process by two signs of life, input reported through progressed() and CPU time
 * sampled in stuck(), which both restart one clock.
 */
#include "runtime/capture/ProgressWatch.h"

#include <chrono>

#include "runtime/dos/StopRequest.h"

namespace rt {
namespace {

constexpr std::uint64_t kStallUs = 2'000'000;
constexpr std::uint64_t kStallWhenStoppingUs = 250'000;

std::uint64_t monotonicMicroseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

}  // namespace

ProgressWatch::ProgressWatch(const platform::ChildProcess& child)
    : child_(child), cpuUsed_(child.cpuTime().used), lastProgressUs_(monotonicMicroseconds()) {}

void ProgressWatch::progressed() { lastProgressUs_ = monotonicMicroseconds(); }

bool ProgressWatch::stuck() {
    const platform::ChildProcess::CpuTime time = child_.cpuTime();
    if (time.running && time.used != cpuUsed_) {
        cpuUsed_ = time.used;
        progressed();
        return false;
    }
    // Chosen afresh on each call, so a stop request also shortens a wait already running: 300 ms
    // without progress is fine before it and stuck after it.
    const std::uint64_t limit = rt::stopRequested() ? kStallWhenStoppingUs : kStallUs;
    return monotonicMicroseconds() - lastProgressUs_ > limit;
}

}  // namespace rt
