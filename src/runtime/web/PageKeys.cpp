/*
 * Turns the browser's key codes into the PC's keys, and those with the modifier bits into the
 * words the BIOS would store. Both public questions, whether a code is a modifier and which word
 * it gives, go through the one lookup, so a key added there is known to both. A code names a key's
 * place on the keyboard, not the character the user's layout gives it. Nothing is kept between
 * calls.
 */
#include "runtime/web/PageKeys.h"

#include <array>
#include <utility>

#include "runtime/pc/KeyTable.h"
#include "runtime/web/PageBridge.h"

namespace rt {
namespace {

// The PC keyboard's keys by their KeyboardEvent.code, other than the letters ("KeyA" to "KeyZ").
constexpr std::array<std::pair<std::string_view, pc::Key>, 76> kCodes = {{
    {"Escape", pc::Key::Escape},
    {"Digit1", pc::Key::Digit1},
    {"Digit2", pc::Key::Digit2},
    {"Digit3", pc::Key::Digit3},
    {"Digit4", pc::Key::Digit4},
    {"Digit5", pc::Key::Digit5},
    {"Digit6", pc::Key::Digit6},
    {"Digit7", pc::Key::Digit7},
    {"Digit8", pc::Key::Digit8},
    {"Digit9", pc::Key::Digit9},
    {"Digit0", pc::Key::Digit0},
    {"Minus", pc::Key::Minus},
    {"Equal", pc::Key::Equals},
    {"Backspace", pc::Key::Backspace},
    {"Tab", pc::Key::Tab},
    {"BracketLeft", pc::Key::LeftBracket},
    {"BracketRight", pc::Key::RightBracket},
    {"Enter", pc::Key::Enter},
    {"Semicolon", pc::Key::Semicolon},
    {"Quote", pc::Key::Apostrophe},
    {"Backquote", pc::Key::Grave},
    {"Backslash", pc::Key::Backslash},
    {"Comma", pc::Key::Comma},
    {"Period", pc::Key::Period},
    {"Slash", pc::Key::Slash},
    {"Space", pc::Key::Space},
    {"F1", pc::Key::F1},
    {"F2", pc::Key::F2},
    {"F3", pc::Key::F3},
    {"F4", pc::Key::F4},
    {"F5", pc::Key::F5},
    {"F6", pc::Key::F6},
    {"F7", pc::Key::F7},
    {"F8", pc::Key::F8},
    {"F9", pc::Key::F9},
    {"F10", pc::Key::F10},
    {"F11", pc::Key::F11},
    {"F12", pc::Key::F12},
    {"Home", pc::Key::Home},
    {"ArrowUp", pc::Key::Up},
    {"PageUp", pc::Key::PageUp},
    {"ArrowLeft", pc::Key::Left},
    {"ArrowRight", pc::Key::Right},
    {"End", pc::Key::End},
    {"ArrowDown", pc::Key::Down},
    {"PageDown", pc::Key::PageDown},
    {"Insert", pc::Key::Insert},
    {"Delete", pc::Key::Delete},
    {"NumpadDivide", pc::Key::KeypadDivide},
    {"NumpadMultiply", pc::Key::KeypadMultiply},
    {"NumpadSubtract", pc::Key::KeypadMinus},
    {"NumpadAdd", pc::Key::KeypadPlus},
    {"NumpadEnter", pc::Key::KeypadEnter},
    {"Numpad7", pc::Key::Keypad7},
    {"Numpad8", pc::Key::Keypad8},
    {"Numpad9", pc::Key::Keypad9},
    {"Numpad4", pc::Key::Keypad4},
    {"Numpad5", pc::Key::Keypad5},
    {"Numpad6", pc::Key::Keypad6},
    {"Numpad1", pc::Key::Keypad1},
    {"Numpad2", pc::Key::Keypad2},
    {"Numpad3", pc::Key::Keypad3},
    {"Numpad0", pc::Key::Keypad0},
    {"NumpadDecimal", pc::Key::KeypadPeriod},
    {"ShiftLeft", pc::Key::LeftShift},
    {"ShiftRight", pc::Key::RightShift},
    {"ControlLeft", pc::Key::LeftCtrl},
    {"ControlRight", pc::Key::RightCtrl},
    {"AltLeft", pc::Key::LeftAlt},
    {"AltRight", pc::Key::RightAlt},
    {"AltGraph", pc::Key::RightAlt},
    {"MetaLeft", pc::Key::LeftWindows},
    {"MetaRight", pc::Key::RightWindows},
    {"CapsLock", pc::Key::CapsLock},
    {"NumLock", pc::Key::NumLock},
    {"ScrollLock", pc::Key::ScrollLock},
}};

}  // namespace

std::optional<pc::Key> pcKeyForCode(std::string_view code) {
    // The length is tested first, so code[3] exists. Letters are reckoned, not listed: "KeyC"
    // gives A + 2, which needs pc::Key to number A to Z in order without gaps.
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        return static_cast<pc::Key>(static_cast<int>(pc::Key::A) + (code[3] - 'A'));
    }
    for (const auto& [name, key] : kCodes) {
        if (name == code) return key;
    }
    // "Pause" ends here too, being in neither the letters nor the table: the backend handles it by
    // its code.
    return std::nullopt;
}

// An unknown code counts as no modifier. So while the show is paused, a key missing from the
// table, Pause included, still lets it go on.
bool isModifierCode(std::string_view code) {
    const auto key = pcKeyForCode(code);
    return key && pc::isModifier(*key);
}

std::optional<std::uint16_t> biosKeyForCode(std::string_view code, int modifiers) {
    const auto key = pcKeyForCode(code);
    if (!key) return std::nullopt;
    // The flags go by position: shift, Ctrl, Alt, Caps Lock, Num Lock. With modifiers 5 (1 + 4)
    // the first and third are true. The backend's repeats pass the latest modifiers, so a held
    // key's word can change between repeats.
    return pc::biosWordFor(*key, {(modifiers & kPageShift) != 0, (modifiers & kPageCtrl) != 0, (modifiers & kPageAlt) != 0,
                                  (modifiers & kPageCapsLock) != 0, (modifiers & kPageNumLock) != 0});
}

}  // namespace rt
