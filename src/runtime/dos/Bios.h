#pragma once

#include <cstdint>

#include "runtime/dos/Machine.h"

// BIOS video services (interrupt 10h).

inline constexpr std::uint8_t kMode320x200 = 0x13;
inline constexpr std::uint8_t kMode80x25 = 0x03;

// Service 00h: set video mode.
inline void SetVideoMode(std::uint8_t mode) { rt::machine().setVideoMode(mode); }
// Service 01h: cursor shape, start scan line in the high byte, end line in the low.
inline void SetCursorShape(std::uint16_t shape) { rt::machine().setCursorShape(shape); }
