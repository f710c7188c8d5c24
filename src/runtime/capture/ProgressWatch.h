#pragma once

#include <sys/types.h>

#include <cstdint>

namespace rt {

// Tells a helper program that works slowly from one that is stuck (stopped with SIGSTOP,
// or not reading its input): stuck once it has neither taken input nor used any CPU time
// for 2 s, or for a quarter of a second once the program has been asked to stop.
class ProgressWatch {
public:
    explicit ProgressWatch(pid_t pid);
    // It took some input.
    void progressed();
    bool stuck();

private:
    pid_t pid_;
    std::uint64_t cpuTicks_ = 0;
    std::uint64_t lastProgressUs_ = 0;
};

std::uint64_t monotonicMicroseconds();

}  // namespace rt
