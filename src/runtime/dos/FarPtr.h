#pragma once

#include <cstdint>

// A real-mode address: segment and 16-bit offset.
struct FarPtr {
    std::uint16_t seg = 0;
    std::uint16_t ofs = 0;
};
