#pragma once

#include <array>
#include <cstdint>

namespace pc {

// The colour text page at B800h: 80x25 cells of character and attribute,
// offsets 0..3999 shown, 4000..4095 kept but not shown.
struct TextPage {
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    static constexpr std::uint16_t kShownBytes = kColumns * kRows * 2;
    static constexpr std::size_t kSize = 4096;

    std::array<std::uint8_t, kSize> bytes{};

    std::uint8_t& character(int column0, int row0) { return bytes[(row0 * kColumns + column0) * 2]; }
    std::uint8_t& attribute(int column0, int row0) { return bytes[(row0 * kColumns + column0) * 2 + 1]; }
    std::uint8_t character(int column0, int row0) const { return bytes[(row0 * kColumns + column0) * 2]; }
    std::uint8_t attribute(int column0, int row0) const { return bytes[(row0 * kColumns + column0) * 2 + 1]; }

    void fill(std::uint8_t ch, std::uint8_t attr) {
        for (std::size_t i = 0; i < kSize; i += 2) {
            bytes[i] = ch;
            bytes[i + 1] = attr;
        }
    }
};

}  // namespace pc
