#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "runtime/pc/KeyTable.h"

namespace rt {

// The PC keyboard's key at this SDL scancode; nothing for keys the PC has not (Pause is the
// window's own).
std::optional<pc::Key> pcKeyFor(SDL_Scancode key);

// The BIOS keyboard word (scan code << 8 | ASCII) that a US-layout PC keyboard
// gives for this key with these modifiers, as INT 16h service 00h returns it;
// nothing for keys the BIOS drops (modifiers alone, Ctrl with most digits).
std::optional<std::uint16_t> biosKeyFor(SDL_Scancode key, std::uint16_t modifiers);

// Shift, Ctrl, Alt and the lock keys: they change what a key gives but give nothing themselves.
bool isModifierKey(SDL_Scancode key);

}  // namespace rt
