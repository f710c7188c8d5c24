#pragma once

#include <cstdint>

namespace pc {

// The VGA's frame rate in mode 13h and text mode alike: 70.086 Hz.
inline constexpr int kFramesPerSecondTimes1000 = 70086;
// One VGA frame, the most often a monitor can show a new picture.
inline constexpr std::uint64_t kFrameUs = 1'000'000'000ull / kFramesPerSecondTimes1000;

// The keyboard's typematic as the BIOS sets it at start-up: the first repeat after half a
// second, then about 30 a second.
inline constexpr std::uint64_t kTypematicDelayUs = 500'000;
inline constexpr std::uint64_t kTypematicPeriodUs = 33'333;

}  // namespace pc
