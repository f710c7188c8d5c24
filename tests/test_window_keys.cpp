/*
 * Checks how SDL scancodes become PC keys and BIOS key words, and when a held key repeats. The
 * translation cases are tables run through biosKeyFor, which returns an empty optional for a key
 * that yields no word. The repeat test passes its own microsecond times to Typematic, so nothing
 * waits, and its steps build on one another in order.
 */
#include <gtest/gtest.h>

#include <array>

#include "runtime/window/KeyMap.h"
#include "runtime/realtime/Typematic.h"

using rt::biosKeyFor;

TEST(KeyMap, UsLayoutAsTheBiosTranslatesIt) {
    struct Case {
        SDL_Scancode key;
        std::uint16_t modifiers;
        std::uint16_t expected;
    };
    // The high byte is the scan code and the low byte the character: 0x1E61 is key 0x1E with 'a'
    // (0x61). Caps Lock and Shift cancel out on a letter, giving 0x61 again. A key without a
    // character has a zero low byte, as Alt+X does in 0x2D00.
    const Case cases[] = {
        {SDL_SCANCODE_A, KMOD_NONE, 0x1E61},       {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E41},
        {SDL_SCANCODE_A, KMOD_CAPS, 0x1E41},       {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},
        {SDL_SCANCODE_C, KMOD_LCTRL, 0x2E03},      {SDL_SCANCODE_X, KMOD_LALT, 0x2D00},
        {SDL_SCANCODE_1, KMOD_LSHIFT, 0x0221},     {SDL_SCANCODE_2, KMOD_LSHIFT, 0x0340},
        {SDL_SCANCODE_2, KMOD_LCTRL, 0x0300},      {SDL_SCANCODE_SLASH, KMOD_RSHIFT, 0x353F},
        {SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x011B},  {SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_RETURN, KMOD_LCTRL, 0x1C0A}, {SDL_SCANCODE_BACKSPACE, KMOD_NONE, 0x0E08},
        {SDL_SCANCODE_TAB, KMOD_NONE, 0x0F09},     {SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00},
        {SDL_SCANCODE_SPACE, KMOD_NONE, 0x3920},   {SDL_SCANCODE_UP, KMOD_NONE, 0x4800},
        {SDL_SCANCODE_DOWN, KMOD_NONE, 0x5000},    {SDL_SCANCODE_LEFT, KMOD_LCTRL, 0x7300},
        {SDL_SCANCODE_F1, KMOD_NONE, 0x3B00},      {SDL_SCANCODE_F10, KMOD_LSHIFT, 0x5D00},
        {SDL_SCANCODE_F3, KMOD_LALT, 0x6A00},      {SDL_SCANCODE_F12, KMOD_NONE, 0x8600},
        // The keypad: digits with Num Lock (or Shift without it), cursor keys without.
        {SDL_SCANCODE_KP_8, KMOD_NUM, 0x4838},     {SDL_SCANCODE_KP_8, KMOD_NONE, 0x4800},
        {SDL_SCANCODE_KP_8, KMOD_LSHIFT, 0x4838},  {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_KP_MINUS, KMOD_NONE, 0x4A2D},
    };
    for (const Case& c : cases) {
        const auto code = biosKeyFor(c.key, c.modifiers);
        // Must be fatal: the next line dereferences the optional, which an untranslated key leaves
        // empty.
        ASSERT_TRUE(code.has_value()) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(*code, c.expected) << SDL_GetScancodeName(c.key) << " mod " << c.modifiers;
    }
}

TEST(KeyMap, KeysTheBiosDrops) {
    // Ctrl+1 gives nothing although Ctrl+2 gives 0x0300 above, so the digits cannot share one rule
    // for Ctrl.
    const std::pair<SDL_Scancode, int> dropped[] = {
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}, {SDL_SCANCODE_LCTRL, KMOD_LCTRL}, {SDL_SCANCODE_1, KMOD_LCTRL},
        {SDL_SCANCODE_A, KMOD_LCTRL | KMOD_LALT}, {SDL_SCANCODE_KP_5, KMOD_NONE}, {SDL_SCANCODE_CAPSLOCK, KMOD_NONE}};
    for (const auto& [key, modifiers] : dropped) {
        EXPECT_FALSE(biosKeyFor(key, static_cast<std::uint16_t>(modifiers)).has_value()) << SDL_GetScancodeName(key);
    }
    EXPECT_TRUE(rt::isModifierKey(SDL_SCANCODE_RALT));
    EXPECT_FALSE(rt::isModifierKey(SDL_SCANCODE_A));
}

// The key table is the PC's; a key the window cannot reach from any scancode would be lost in it.
TEST(KeyMap, EveryPcKeyHasAScancode) {
    std::array<int, pc::kKeyCount> scancodes{};
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        // The key's value is used directly as an index, so it has to lie below pc::kKeyCount.
        // Several scancodes may count towards one key, hence "at least one" below.
        if (const auto key = rt::pcKeyFor(static_cast<SDL_Scancode>(s))) ++scancodes[static_cast<std::size_t>(*key)];
    }
    for (int key = 0; key < pc::kKeyCount; ++key) EXPECT_GE(scancodes[static_cast<std::size_t>(key)], 1) << "key " << key;
    EXPECT_FALSE(rt::pcKeyFor(SDL_SCANCODE_PAUSE).has_value());
}

TEST(Typematic, RepeatsTheLastKeyAfterTheDelayAtThePcRate) {
    rt::Typematic typematic;
    typematic.press(7, 1'000'000);
    // Both edges are inclusive: one microsecond before the delay nothing is due, and exactly at it
    // one repeat is. The same holds one period later.
    EXPECT_EQ(typematic.take(1'000'000 + rt::Typematic::kDelayUs - 1), 0);
    EXPECT_EQ(typematic.take(1'000'000 + rt::Typematic::kDelayUs), 1);
    EXPECT_EQ(typematic.take(1'000'000 + rt::Typematic::kDelayUs + rt::Typematic::kPeriodUs - 1), 0);
    EXPECT_EQ(typematic.take(1'000'000 + rt::Typematic::kDelayUs + rt::Typematic::kPeriodUs), 1);
    // A stall gives a couple of repeats, not a burst of them.
    EXPECT_EQ(typematic.take(5'000'000), rt::Typematic::kMostAtOnce);
    // Repeats beyond the cap are dropped, not owed: asking again at the same moment gives none.
    EXPECT_EQ(typematic.take(5'000'000), 0);
    // A second key takes over; releasing the first then changes nothing.
    typematic.press(9, 6'000'000);
    typematic.release(7);
    EXPECT_EQ(typematic.key(), 9);
    EXPECT_EQ(typematic.take(6'000'000 + rt::Typematic::kDelayUs), 1);
    typematic.release(9);
    EXPECT_FALSE(typematic.key().has_value());
    EXPECT_EQ(typematic.take(9'000'000), 0);
    // releaseAll needs no key number and also clears the time of the next repeat, which a press
    // would otherwise leave pending.
    typematic.press(3, 0);
    typematic.releaseAll();
    EXPECT_FALSE(typematic.nextUs().has_value());
}
