#pragma once

#include <cstdint>

#include "runtime/pc/BiosKeyboard.h"
#include "runtime/pc/Dac.h"
#include "runtime/pc/MemoryMap.h"
#include "runtime/pc/OplBus.h"
#include "runtime/pc/Segment.h"
#include "runtime/pc/TextPage.h"

namespace pc {

enum class VideoMode : std::uint8_t { Text80x25 = 0x03, Graphics320x200 = 0x13 };

inline constexpr std::uint16_t kOplAddressPort = 0x388;
inline constexpr std::uint16_t kOplDataPort = 0x389;
inline constexpr std::uint16_t kDacReadIndexPort = 0x3C7;
inline constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t kDacDataPort = 0x3C9;

inline constexpr std::uint16_t kUnderlineCursor = 0x0607;

// The parts of the PC the show touches, as plain state. No clock, no host.
class Pc {
public:
    Pc();

    Segment graphics;  // A000h
    Segment heap;      // the segment GetMem hands out
    TextPage text;     // B800h
    Segment rom;       // F000h, read-only
    Dac dac;
    BiosKeyboard keyboard;

    VideoMode mode = VideoMode::Text80x25;
    std::uint16_t cursorShape = kUnderlineCursor;
    int cursorColumn = 0;  // BIOS cursor, counted from 0
    int cursorRow = 0;

    OplBus* opl = nullptr;
    std::uint8_t oplSelected = 0;

    void out(std::uint16_t port, std::uint8_t value);
    std::uint8_t in(std::uint16_t port);

    // BIOS video service 00h.
    void setMode(VideoMode newMode);
    // BIOS video service 01h: start scan line in the high byte, end in the low.
    void setCursorShape(std::uint16_t shape) { cursorShape = shape; }

    void loadGraphicsPalette();
    void loadTextPalette();
};

// The attribute controller's 16 text colours as DAC entries, in the VGA BIOS's mode 03h set-up.
inline constexpr std::uint8_t kTextColourToDac[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace pc
