/*
 * Turns SDL's physical key positions into PC keys, and a key with its modifiers into a BIOS
 * keyboard word. Both other lookups go through pcKeyFor, which computes letters and searches a
 * table for the rest, so a key added there reaches them as well. A key without a PC counterpart
 * comes back as nothing and stops there, before the pc functions are asked. No state is kept
 * between calls: the modifiers come in from the caller each time, as SDL's bit mask.
 */
#include "runtime/window/KeyMap.h"

#include <array>
#include <utility>

namespace rt {
namespace {

// The PC keyboard's keys as SDL names them, other than the letters (SDL_SCANCODE_A to
// SDL_SCANCODE_Z, in order). SDL's MODE is the Alt Gr of some layouts: the PC's right Alt.
constexpr std::array<std::pair<SDL_Scancode, pc::Key>, 76> kScancodes = {{
    {SDL_SCANCODE_ESCAPE, pc::Key::Escape},
    {SDL_SCANCODE_1, pc::Key::Digit1},
    {SDL_SCANCODE_2, pc::Key::Digit2},
    {SDL_SCANCODE_3, pc::Key::Digit3},
    {SDL_SCANCODE_4, pc::Key::Digit4},
    {SDL_SCANCODE_5, pc::Key::Digit5},
    {SDL_SCANCODE_6, pc::Key::Digit6},
    {SDL_SCANCODE_7, pc::Key::Digit7},
    {SDL_SCANCODE_8, pc::Key::Digit8},
    {SDL_SCANCODE_9, pc::Key::Digit9},
    {SDL_SCANCODE_0, pc::Key::Digit0},
    {SDL_SCANCODE_MINUS, pc::Key::Minus},
    {SDL_SCANCODE_EQUALS, pc::Key::Equals},
    {SDL_SCANCODE_BACKSPACE, pc::Key::Backspace},
    {SDL_SCANCODE_TAB, pc::Key::Tab},
    {SDL_SCANCODE_LEFTBRACKET, pc::Key::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, pc::Key::RightBracket},
    {SDL_SCANCODE_RETURN, pc::Key::Enter},
    {SDL_SCANCODE_SEMICOLON, pc::Key::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, pc::Key::Apostrophe},
    {SDL_SCANCODE_GRAVE, pc::Key::Grave},
    {SDL_SCANCODE_BACKSLASH, pc::Key::Backslash},
    {SDL_SCANCODE_COMMA, pc::Key::Comma},
    {SDL_SCANCODE_PERIOD, pc::Key::Period},
    {SDL_SCANCODE_SLASH, pc::Key::Slash},
    {SDL_SCANCODE_SPACE, pc::Key::Space},
    {SDL_SCANCODE_F1, pc::Key::F1},
    {SDL_SCANCODE_F2, pc::Key::F2},
    {SDL_SCANCODE_F3, pc::Key::F3},
    {SDL_SCANCODE_F4, pc::Key::F4},
    {SDL_SCANCODE_F5, pc::Key::F5},
    {SDL_SCANCODE_F6, pc::Key::F6},
    {SDL_SCANCODE_F7, pc::Key::F7},
    {SDL_SCANCODE_F8, pc::Key::F8},
    {SDL_SCANCODE_F9, pc::Key::F9},
    {SDL_SCANCODE_F10, pc::Key::F10},
    {SDL_SCANCODE_F11, pc::Key::F11},
    {SDL_SCANCODE_F12, pc::Key::F12},
    {SDL_SCANCODE_HOME, pc::Key::Home},
    {SDL_SCANCODE_UP, pc::Key::Up},
    {SDL_SCANCODE_PAGEUP, pc::Key::PageUp},
    {SDL_SCANCODE_LEFT, pc::Key::Left},
    {SDL_SCANCODE_RIGHT, pc::Key::Right},
    {SDL_SCANCODE_END, pc::Key::End},
    {SDL_SCANCODE_DOWN, pc::Key::Down},
    {SDL_SCANCODE_PAGEDOWN, pc::Key::PageDown},
    {SDL_SCANCODE_INSERT, pc::Key::Insert},
    {SDL_SCANCODE_DELETE, pc::Key::Delete},
    {SDL_SCANCODE_KP_DIVIDE, pc::Key::KeypadDivide},
    {SDL_SCANCODE_KP_MULTIPLY, pc::Key::KeypadMultiply},
    {SDL_SCANCODE_KP_MINUS, pc::Key::KeypadMinus},
    {SDL_SCANCODE_KP_PLUS, pc::Key::KeypadPlus},
    {SDL_SCANCODE_KP_ENTER, pc::Key::KeypadEnter},
    {SDL_SCANCODE_KP_7, pc::Key::Keypad7},
    {SDL_SCANCODE_KP_8, pc::Key::Keypad8},
    {SDL_SCANCODE_KP_9, pc::Key::Keypad9},
    {SDL_SCANCODE_KP_4, pc::Key::Keypad4},
    {SDL_SCANCODE_KP_5, pc::Key::Keypad5},
    {SDL_SCANCODE_KP_6, pc::Key::Keypad6},
    {SDL_SCANCODE_KP_1, pc::Key::Keypad1},
    {SDL_SCANCODE_KP_2, pc::Key::Keypad2},
    {SDL_SCANCODE_KP_3, pc::Key::Keypad3},
    {SDL_SCANCODE_KP_0, pc::Key::Keypad0},
    {SDL_SCANCODE_KP_PERIOD, pc::Key::KeypadPeriod},
    {SDL_SCANCODE_LSHIFT, pc::Key::LeftShift},
    {SDL_SCANCODE_RSHIFT, pc::Key::RightShift},
    {SDL_SCANCODE_LCTRL, pc::Key::LeftCtrl},
    {SDL_SCANCODE_RCTRL, pc::Key::RightCtrl},
    {SDL_SCANCODE_LALT, pc::Key::LeftAlt},
    {SDL_SCANCODE_RALT, pc::Key::RightAlt},
    {SDL_SCANCODE_MODE, pc::Key::RightAlt},
    {SDL_SCANCODE_LGUI, pc::Key::LeftWindows},
    {SDL_SCANCODE_RGUI, pc::Key::RightWindows},
    {SDL_SCANCODE_CAPSLOCK, pc::Key::CapsLock},
    {SDL_SCANCODE_NUMLOCKCLEAR, pc::Key::NumLock},
    {SDL_SCANCODE_SCROLLLOCK, pc::Key::ScrollLock},
}};

// The five flags are filled by position, so their order here must follow the order of the fields
// in pc::KeyModifiers: Shift, Ctrl, Alt, Caps Lock, Num Lock. SDL's SHIFT, CTRL and ALT masks each
// cover the left and the right key, so either side sets the flag.
pc::KeyModifiers modifiersOf(std::uint16_t modifiers) {
    return {(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0, (modifiers & KMOD_ALT) != 0,
            (modifiers & KMOD_CAPS) != 0, (modifiers & KMOD_NUM) != 0};
}

}  // namespace

std::optional<pc::Key> pcKeyFor(SDL_Scancode key) {
    // Letters are found by distance from A, which holds only while pc::Key lists A to Z without
    // gaps and in the same order as SDL. SDL_SCANCODE_C lies 2 after SDL_SCANCODE_A, so it gives
    // the key 2 after pc::Key::A.
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) {
        return static_cast<pc::Key>(static_cast<int>(pc::Key::A) + (key - SDL_SCANCODE_A));
    }
    // A plain search from the top; the order of the entries does not matter as long as no scancode
    // appears twice, since the first match wins.
    for (const auto& [scancode, pcKey] : kScancodes) {
        if (scancode == key) return pcKey;
    }
    return std::nullopt;
}

// A key the PC does not have counts as no modifier: the empty result is tested before it is
// dereferenced.
bool isModifierKey(SDL_Scancode key) {
    const auto pcKey = pcKeyFor(key);
    return pcKey && pc::isModifier(*pcKey);
}

// Nothing can come back for two reasons: the key has no PC counterpart, or pc::biosWordFor has no
// word for it with these modifiers. The caller cannot tell them apart.
std::optional<std::uint16_t> biosKeyFor(SDL_Scancode key, std::uint16_t modifiers) {
    const auto pcKey = pcKeyFor(key);
    if (!pcKey) return std::nullopt;
    return pc::biosWordFor(*pcKey, modifiersOf(modifiers));
}

}  // namespace rt
