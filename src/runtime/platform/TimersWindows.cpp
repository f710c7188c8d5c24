#include "runtime/platform/Timers.h"

#include <windows.h>
#include <timeapi.h>

#include <ctime>

namespace platform {
namespace {

// Windows 10 1803 and later: a timer that ends on time to well under a millisecond, whatever the
// clock interrupt's period.
constexpr DWORD kHighResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr LONGLONG kHundredNanosecondsPerUs = 10;

std::uint64_t monotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

// One timer a thread, made at its first sleep; an older system's plain timer where there is none.
HANDLE threadTimer() {
    thread_local HANDLE timer = [] {
        HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
        return made != nullptr ? made : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }();
    return timer;
}

}  // namespace

// The finest clock interrupt the system gives, for the program's life; the system puts it back
// when the program ends.
void preciseSleeps() {
    static const bool asked = timeBeginPeriod(1) == TIMERR_NOERROR;
    (void)asked;
}

void sleepUntil(std::uint64_t wakeUs) {
    const std::uint64_t now = monotonicUs();
    if (wakeUs <= now) return;
    const LONGLONG waitUs = static_cast<LONGLONG>(wakeUs - now);
    HANDLE timer = threadTimer();
    LARGE_INTEGER due{};
    due.QuadPart = -waitUs * kHundredNanosecondsPerUs;  // negative: relative to now
    if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(timer, INFINITE);
        return;
    }
    Sleep(static_cast<DWORD>((waitUs + 999) / 1000));
}

}  // namespace platform
