#pragma once

#include <cstdint>

#include "lang/OneBased.h"

namespace show {

// The show's 23 colours, indices 0..22, as red, green, blue triples on the
// VGA's 6-bit scale. 69 entries counted from 1: colour i is entries 3i+1..3i+3.
inline constexpr OneBased<std::uint8_t, 69> Palette{{
    0,  0,  0,   // 0 background
    30, 25, 30,  // 1-10 ball and logo ramp, rim to centre
    38, 32, 38,
    46, 39, 46,
    54, 46, 54,
    63, 54, 63,
    58, 39, 58,
    53, 26, 53,
    48, 15, 48,
    43, 6,  43,
    38, 0,  38,
    30, 25, 30,  // 11-22 paddle
    38, 32, 38,
    46, 39, 46,
    54, 46, 54,
    63, 54, 63,
    52, 31, 63,
    45, 8,  63,
    32, 0,  51,
    49, 29, 10,
    49, 39, 10,
    42, 0,  63,
    59, 59, 10,
}};

}  // namespace show
