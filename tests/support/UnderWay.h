#pragma once

#include <cstdint>

#include "support/Files.h"
#include "support/Process.h"

namespace testing_support {

// Of trace: a long headless run is well into its frames.
inline constexpr std::uintmax_t kUnderWayBytes = 200'000;

// Waits until a run writing its trace to "t.txt" in dir has written traceBytes of it (a minute at
// the most); false if it ended first.
bool waitUntilUnderWay(const TempDir& dir, Process& child, std::uintmax_t traceBytes = kUnderWayBytes);

}  // namespace testing_support
