#pragma once

#include <cstdint>
#include <optional>

namespace pc {

// The keys of a US-layout PC keyboard, whatever host keyboard stands in for it. Pause is not
// here: it reaches no BIOS word, and each backend handles it (and Ctrl-Break) itself.
enum class Key : std::uint8_t {
    Escape, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0, Minus, Equals,
    Backspace, Tab, LeftBracket, RightBracket, Enter, Semicolon, Apostrophe, Grave, Backslash, Comma, Period,
    Slash, Space,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
    KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter,
    Keypad7, Keypad8, Keypad9, Keypad4, Keypad5, Keypad6, Keypad1, Keypad2, Keypad3, Keypad0, KeypadPeriod,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    // The modifiers and locks, last.
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt, LeftWindows, RightWindows,
    CapsLock, NumLock, ScrollLock,
};
inline constexpr int kKeyCount = static_cast<int>(Key::ScrollLock) + 1;

// What is held or locked as a key goes down.
struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool capsLock = false;
    bool numLock = false;
};

// The BIOS keyboard word (scan code << 8 | ASCII) the key gives with these modifiers, as INT 16h
// service 00h returns it; nothing for keys the BIOS drops (modifiers alone, Ctrl with most digits).
std::optional<std::uint16_t> biosWordFor(Key key, KeyModifiers modifiers);

// Shift, Ctrl, Alt, the Windows keys and the locks: they change what a key gives but give
// nothing themselves.
bool isModifier(Key key);

}  // namespace pc
