#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/dos/Machine.h"

// The console and keyboard services the show calls, as its runtime names them.

inline bool KeyPressed() { return rt::machine().keyPressed(); }
inline std::uint8_t ReadKey() { return rt::machine().readKey(); }
inline void Delay(std::uint16_t ms) { rt::machine().delay(ms); }
inline void GotoXY(std::uint8_t column, std::uint8_t row) { rt::machine().gotoXY(column, row); }
inline void Write(std::string_view text) { rt::machine().write(text); }
inline void Write(char ch) { rt::machine().write(std::string_view(&ch, 1)); }
inline void WriteLn() { rt::machine().writeLn(); }
