#include "runtime/pc/KeyTable.h"

#include <array>

namespace pc {
namespace {

constexpr std::uint16_t kNone = 0xFFFF;

// One key of the main block: the BIOS words it gives plain, with Shift, with Ctrl and with Alt
// (kNone: the BIOS gives nothing).
struct KeyWords {
    Key key;
    std::uint16_t plain;
    std::uint16_t shift;
    std::uint16_t ctrl;
    std::uint16_t alt;
};

// The US keyboard's keys other than letters and the keypad's digits, as the PC BIOS translates them.
constexpr std::array<KeyWords, 53> kKeys = {{
    {Key::Escape, 0x011B, 0x011B, 0x011B, kNone},
    {Key::Digit1, 0x0231, 0x0221, kNone, 0x7800},
    {Key::Digit2, 0x0332, 0x0340, 0x0300, 0x7900},
    {Key::Digit3, 0x0433, 0x0423, kNone, 0x7A00},
    {Key::Digit4, 0x0534, 0x0524, kNone, 0x7B00},
    {Key::Digit5, 0x0635, 0x0625, kNone, 0x7C00},
    {Key::Digit6, 0x0736, 0x075E, 0x071E, 0x7D00},
    {Key::Digit7, 0x0837, 0x0826, kNone, 0x7E00},
    {Key::Digit8, 0x0938, 0x092A, kNone, 0x7F00},
    {Key::Digit9, 0x0A39, 0x0A28, kNone, 0x8000},
    {Key::Digit0, 0x0B30, 0x0B29, kNone, 0x8100},
    {Key::Minus, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {Key::Equals, 0x0D3D, 0x0D2B, kNone, 0x8300},
    {Key::Backspace, 0x0E08, 0x0E08, 0x0E7F, kNone},
    {Key::Tab, 0x0F09, 0x0F00, kNone, kNone},
    {Key::LeftBracket, 0x1A5B, 0x1A7B, 0x1A1B, kNone},
    {Key::RightBracket, 0x1B5D, 0x1B7D, 0x1B1D, kNone},
    {Key::Enter, 0x1C0D, 0x1C0D, 0x1C0A, kNone},
    {Key::Semicolon, 0x273B, 0x273A, kNone, kNone},
    {Key::Apostrophe, 0x2827, 0x2822, kNone, kNone},
    {Key::Grave, 0x2960, 0x297E, kNone, kNone},
    {Key::Backslash, 0x2B5C, 0x2B7C, 0x2B1C, kNone},
    {Key::Comma, 0x332C, 0x333C, kNone, kNone},
    {Key::Period, 0x342E, 0x343E, kNone, kNone},
    {Key::Slash, 0x352F, 0x353F, kNone, kNone},
    {Key::Space, 0x3920, 0x3920, 0x3920, 0x3920},
    {Key::F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {Key::F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {Key::F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {Key::F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {Key::F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {Key::F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {Key::F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {Key::F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {Key::F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {Key::F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {Key::F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {Key::F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    // The grey cursor block: an extended key, ASCII 0.
    {Key::Home, 0x4700, 0x4700, 0x7700, kNone},
    {Key::Up, 0x4800, 0x4800, 0x8D00, kNone},
    {Key::PageUp, 0x4900, 0x4900, 0x8400, kNone},
    {Key::Left, 0x4B00, 0x4B00, 0x7300, kNone},
    {Key::Right, 0x4D00, 0x4D00, 0x7400, kNone},
    {Key::End, 0x4F00, 0x4F00, 0x7500, kNone},
    {Key::Down, 0x5000, 0x5000, 0x9100, kNone},
    {Key::PageDown, 0x5100, 0x5100, 0x7600, kNone},
    {Key::Insert, 0x5200, 0x5200, 0x9200, kNone},
    {Key::Delete, 0x5300, 0x5300, 0x9300, kNone},
    // The keypad's operators and Enter give their character whatever Num Lock says.
    {Key::KeypadDivide, 0x352F, 0x352F, kNone, kNone},
    {Key::KeypadMultiply, 0x372A, 0x372A, kNone, kNone},
    {Key::KeypadMinus, 0x4A2D, 0x4A2D, kNone, kNone},
    {Key::KeypadPlus, 0x4E2B, 0x4E2B, kNone, kNone},
    {Key::KeypadEnter, 0x1C0D, 0x1C0D, 0x1C0A, kNone},
}};

// A keypad key: with Num Lock (or Shift without it) its digit, otherwise the cursor key it also is.
struct KeypadKey {
    Key key;
    std::uint8_t scan;
    char digit;
    bool cursorKey;  // false: the middle 5, which gives nothing without Num Lock
};

constexpr std::array<KeypadKey, 11> kKeypad = {{
    {Key::Keypad7, 0x47, '7', true}, {Key::Keypad8, 0x48, '8', true}, {Key::Keypad9, 0x49, '9', true},
    {Key::Keypad4, 0x4B, '4', true}, {Key::Keypad5, 0x4C, '5', false}, {Key::Keypad6, 0x4D, '6', true},
    {Key::Keypad1, 0x4F, '1', true}, {Key::Keypad2, 0x50, '2', true}, {Key::Keypad3, 0x51, '3', true},
    {Key::Keypad0, 0x52, '0', true}, {Key::KeypadPeriod, 0x53, '.', true},
}};

// Set-1 scan codes of the letters, index 0 for A to 25 for Z.
constexpr std::array<std::uint8_t, 26> kLetterScan = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

std::uint16_t word(std::uint8_t scan, std::uint8_t ascii) { return static_cast<std::uint16_t>(scan << 8 | ascii); }

}  // namespace

bool isModifier(Key key) { return key >= Key::LeftShift; }

std::optional<std::uint16_t> biosWordFor(Key key, KeyModifiers modifiers) {
    const auto [shift, ctrl, alt, caps, numLock] = modifiers;
    if (ctrl && alt) return std::nullopt;

    if (key >= Key::A && key <= Key::Z) {
        const int index = static_cast<int>(key) - static_cast<int>(Key::A);
        const std::uint8_t scan = kLetterScan[static_cast<std::size_t>(index)];
        if (alt) return word(scan, 0);
        if (ctrl) return word(scan, static_cast<std::uint8_t>(index + 1));
        const bool upper = shift != caps;
        return word(scan, static_cast<std::uint8_t>((upper ? 'A' : 'a') + index));
    }
    for (const KeypadKey& pad : kKeypad) {
        if (pad.key != key) continue;
        if (alt || ctrl) return std::nullopt;
        if (numLock != shift) return word(pad.scan, static_cast<std::uint8_t>(pad.digit));
        if (!pad.cursorKey) return std::nullopt;
        return word(pad.scan, 0);
    }
    for (const KeyWords& k : kKeys) {
        if (k.key != key) continue;
        const std::uint16_t code = alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.plain;
        if (code == kNone) return std::nullopt;
        return code;
    }
    return std::nullopt;
}

}  // namespace pc
