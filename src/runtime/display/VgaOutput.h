#pragma once

#include <cstdint>
#include <vector>

#include "runtime/pc/Pc.h"
#include "runtime/pc/Timing.h"

namespace pc {

// A picture as the monitor shows it: 8-bit RGB, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3
};

inline constexpr int kTextCellWidth = 9;
inline constexpr int kTextCellHeight = 16;

// The VGA's blinking: the cursor toggles every 8 frames, blinking characters every 16.
struct BlinkPhase {
    bool cursorOn = true;
    bool blinkOn = true;
    static BlinkPhase at(std::uint64_t timeUs);
    // The first moment after timeUs at which the cursor or the blinking characters toggle.
    static std::uint64_t nextChangeUs(std::uint64_t timeUs);
    bool operator==(const BlinkPhase&) const = default;
};

// A 6-bit DAC value on the 8-bit scale, rounded.
constexpr std::uint8_t dacTo8Bit(std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); }

// What the display shows: 320x200 for mode 13h, 720x400 (9x16 cells) for text mode.
void renderDisplay(const Pc& pc, BlinkPhase phase, Image& out);

// One text cell at 9x16 into an RGB buffer with the given row pitch (bytes).
void renderTextCell(const Pc& pc, BlinkPhase phase, int column, int row, std::uint8_t* topLeft, int pitch);

}  // namespace pc
