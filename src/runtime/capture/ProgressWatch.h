#pragma once

#include <cstdint>

#include "runtime/platform/ChildProcess.h"

namespace rt {

// Tells a helper program that works slowly from one that is stuck (stopped, or not reading its
// input): stuck once it has neither taken input nor used any CPU time for 2 s, or for a quarter
// of a second once the program has been asked to stop.
class ProgressWatch {
public:
    explicit ProgressWatch(const platform::ChildProcess& child);
    // It took some input.
    void progressed();
    bool stuck();

private:
    const platform::ChildProcess& child_;
    std::uint64_t cpuUsed_ = 0;
    std::uint64_t lastProgressUs_ = 0;
};

}  // namespace rt
