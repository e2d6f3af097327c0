/*
 * Checks how SDL scancodes and mouse buttons turn into integer virtual-key codes, and how KeyTable
 * keeps per-code key state on top of them. KeyTable folds the left and right side of each modifier
 * into a generic code that stays down while either side is down, and it ignores the out-of-range
 * codes tried here (0, -3 and 256). Besides the live state it keeps an async state that latches a
 * press until ReadAsyncState reads it. Clear releases every key and drops any latched press not
 * yet read.
 */
#include "platform/key_map.h"
#include "platform/key_table.h"
#include "platform/virtual_keys.h"

#include <SDL_keyboard.h>
#include <SDL_mouse.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <vector>

// In this table, letters and digits map to their own character. F1 to F24 are consecutive from
// 0x70, and keypad digits are consecutive from 0x60. Left and right modifiers get distinct codes,
// and an unknown scancode gives 0.
TEST(KeyMap, ScancodesGiveVirtualKeys)
{
    const struct
    {
        SDL_Scancode scancode;
        int virtualKey;
    } cases[] = {
        {SDL_SCANCODE_A, 'A'},           {SDL_SCANCODE_Z, 'Z'},
        {SDL_SCANCODE_0, '0'},           {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_9, '9'},           {SDL_SCANCODE_F1, 0x70},
        {SDL_SCANCODE_F4, 0x73},         {SDL_SCANCODE_F12, 0x7B},
        {SDL_SCANCODE_F13, 0x7C},        {SDL_SCANCODE_F24, 0x87},
        {SDL_SCANCODE_LEFT, 0x25},       {SDL_SCANCODE_UP, 0x26},
        {SDL_SCANCODE_RIGHT, 0x27},      {SDL_SCANCODE_DOWN, 0x28},
        {SDL_SCANCODE_SPACE, 0x20},      {SDL_SCANCODE_RETURN, 0x0D},
        {SDL_SCANCODE_ESCAPE, 0x1B},     {SDL_SCANCODE_BACKSPACE, 0x08},
        {SDL_SCANCODE_TAB, 0x09},        {SDL_SCANCODE_INSERT, 0x2D},
        {SDL_SCANCODE_DELETE, 0x2E},     {SDL_SCANCODE_HOME, 0x24},
        {SDL_SCANCODE_END, 0x23},        {SDL_SCANCODE_PAGEUP, 0x21},
        {SDL_SCANCODE_PAGEDOWN, 0x22},   {SDL_SCANCODE_KP_0, 0x60},
        {SDL_SCANCODE_KP_9, 0x69},       {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
        {SDL_SCANCODE_KP_PLUS, 0x6B},    {SDL_SCANCODE_KP_MINUS, 0x6D},
        {SDL_SCANCODE_KP_PERIOD, 0x6E},  {SDL_SCANCODE_KP_DIVIDE, 0x6F},
        {SDL_SCANCODE_SEMICOLON, 0xBA},  {SDL_SCANCODE_EQUALS, 0xBB},
        {SDL_SCANCODE_COMMA, 0xBC},      {SDL_SCANCODE_MINUS, 0xBD},
        {SDL_SCANCODE_PERIOD, 0xBE},     {SDL_SCANCODE_SLASH, 0xBF},
        {SDL_SCANCODE_GRAVE, 0xC0},      {SDL_SCANCODE_LEFTBRACKET, 0xDB},
        {SDL_SCANCODE_BACKSLASH, 0xDC},  {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
        {SDL_SCANCODE_APOSTROPHE, 0xDE}, {SDL_SCANCODE_LSHIFT, 0xA0},
        {SDL_SCANCODE_RSHIFT, 0xA1},     {SDL_SCANCODE_LCTRL, 0xA2},
        {SDL_SCANCODE_RCTRL, 0xA3},      {SDL_SCANCODE_LALT, 0xA4},
        {SDL_SCANCODE_RALT, 0xA5},       {SDL_SCANCODE_UNKNOWN, 0},
    };
    // Failures print SDL's scancode name, so a mismatch can be read without decoding the number.
    for (const auto& c : cases)
        EXPECT_EQ(platform::VirtualKeyOfScancode(c.scancode), c.virtualKey)
            << SDL_GetScancodeName(c.scancode);
}

TEST(KeyMap, MouseButtonsGiveButtonCodes)
{
    // Left, right and middle give 1, 2 and 4, and the extra buttons give 5 and 6. A button number
    // SDL does not define, such as 9, gives 0.
    EXPECT_EQ(platform::VirtualKeyOfMouseButton(SDL_BUTTON_LEFT), 1);
    EXPECT_EQ(platform::VirtualKeyOfMouseButton(SDL_BUTTON_RIGHT), 2);
    EXPECT_EQ(platform::VirtualKeyOfMouseButton(SDL_BUTTON_MIDDLE), 4);
    EXPECT_EQ(platform::VirtualKeyOfMouseButton(SDL_BUTTON_X1), 5);
    EXPECT_EQ(platform::VirtualKeyOfMouseButton(SDL_BUTTON_X2), 6);
    EXPECT_EQ(platform::VirtualKeyOfMouseButton(9), 0);
}

TEST(KeyTable, EitherSideOfAModifierHoldsTheGenericCode)
{
    platform::KeyTable keys;
    keys.Set(vk::LeftShift, true);
    EXPECT_TRUE(keys.IsDown(vk::Shift));
    keys.Set(vk::RightShift, true);
    keys.Set(vk::LeftShift, false);
    // The generic Shift stays down while either side is down. Releasing one side must not clear it
    // while the other side is still held.
    EXPECT_TRUE(keys.IsDown(vk::Shift)) << "right Shift still down";
    // The side codes are still tracked on their own, beside the generic code.
    EXPECT_FALSE(keys.IsDown(vk::LeftShift));
    keys.Set(vk::RightShift, false);
    EXPECT_FALSE(keys.IsDown(vk::Shift));

    keys.Set(vk::RightControl, true);
    keys.Set(vk::LeftMenu, true);
    EXPECT_TRUE(keys.IsDown(vk::Control));
    EXPECT_TRUE(keys.IsDown(vk::Menu));
    // Pressing Control and Menu sides leaves Shift alone, so each generic code follows only its
    // own pair.
    EXPECT_FALSE(keys.IsDown(vk::Shift));
}

TEST(KeyTable, ClearReleasesEverythingAndBadCodesAreIgnored)
{
    platform::KeyTable keys;
    // 255 is the highest code that is accepted, as the check below shows.
    for (int code : {1, int('A'), vk::F4, vk::LeftMenu, 255})
        keys.Set(code, true);
    // Setting 0, 256 and -3 has no effect, and later reads of them give false.
    keys.Set(0, true);
    keys.Set(256, true);
    keys.Set(-3, true);
    EXPECT_TRUE(keys.IsDown(255));
    EXPECT_FALSE(keys.IsDown(0));
    EXPECT_FALSE(keys.IsDown(256));
    keys.Clear();
    // The range -1..256 covers both out-of-range edges as well as every valid code.
    for (int code = -1; code <= 256; ++code)
        EXPECT_FALSE(keys.IsDown(code)) << code;
}

// A read returns true if the key is down now or went down since the previous read. The read then
// drops the latch, so a second read shows only the live state. Two taps between reads still give a
// single true.
TEST(KeyTable, TheAsyncStateKeepsATapUntilItIsRead)
{
    // Events on the key (true down, false up) and what two reads after them give.
    struct Case
    {
        const char* name;
        std::vector<bool> events;
        bool firstRead, secondRead;
    };
    const Case cases[] = {
        {"nothing", {}, false, false},
        {"held", {true}, true, true},
        {"tapped between reads", {true, false}, true, false},
        {"tapped twice between reads", {true, false, true, false}, true, false},
        {"released", {false}, false, false},
    };
    for (const Case& c : cases)
    {
        platform::KeyTable keys;
        for (bool down : c.events)
            keys.Set('A', down);
        const bool first = keys.ReadAsyncState('A');
        const bool second = keys.ReadAsyncState('A');
        EXPECT_EQ(first, c.firstRead) << c.name;
        EXPECT_EQ(second, c.secondRead) << c.name;
        // Events on 'A' never latch any other key.
        EXPECT_FALSE(keys.ReadAsyncState('B')) << c.name;
    }

    platform::KeyTable keys;
    // Key repeats of a held key are no new press: the release is seen at the next read.
    keys.Set('A', true);
    EXPECT_TRUE(keys.ReadAsyncState('A'));
    // A repeat of a held key does not latch again. The first read already used up the latch, so
    // after the release the key reads false.
    keys.Set('A', true);
    keys.Set('A', false);
    EXPECT_FALSE(keys.ReadAsyncState('A'));
    // A tap of one side of a modifier is a tap of its generic code too.
    keys.Set(vk::LeftShift, true);
    keys.Set(vk::LeftShift, false);
    EXPECT_FALSE(keys.IsDown(vk::Shift));
    // The tap on LeftShift latched the generic Shift too, even though Shift is already up.
    EXPECT_TRUE(keys.ReadAsyncState(vk::Shift));
    EXPECT_FALSE(keys.ReadAsyncState(vk::Shift));
    // Losing focus forgets taps not yet read.
    keys.Set(1, true);
    keys.Set(1, false);
    // Clear drops the latched tap on code 1 before it is read.
    keys.Clear();
    EXPECT_FALSE(keys.ReadAsyncState(1));
    // Reads of out-of-range codes give false.
    EXPECT_FALSE(keys.ReadAsyncState(0));
    EXPECT_FALSE(keys.ReadAsyncState(256));
}
