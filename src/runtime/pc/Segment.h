#pragma once

#include <array>
#include <cstdint>

namespace pc {

// One real-mode segment of 64 KB. Every 16-bit offset names a byte, so a row
// past the bottom or a negative one lands elsewhere in the same segment.
struct Segment {
    static constexpr std::size_t kSize = 65536;
    std::array<std::uint8_t, kSize> bytes{};

    std::uint8_t& operator[](std::uint16_t offset) { return bytes[offset]; }
    std::uint8_t operator[](std::uint16_t offset) const { return bytes[offset]; }
    void clear() { bytes.fill(0); }
};

}  // namespace pc
