/*
 * Translates SDL scancodes and mouse button numbers into the virtual-key codes of
 * platform/virtual_keys.h, and folds left/right modifier codes into a side-neutral one. Contiguous
 * SDL ranges (letters, digits 1–9, F1–F24, keypad 1–9) are mapped by offset, which needs the
 * matching virtual codes to be consecutive too. Every other key has a case of its own. Anything
 * unmapped gives 0, which KeyTable ignores as no key.
 */
#include "platform/key_map.h"

#include "platform/virtual_keys.h"

#include <SDL_mouse.h>
#include <SDL_scancode.h>

namespace platform
{
int VirtualKeyOfScancode(int scancode)
{
    // SDL orders A to Z consecutively, so SDL_SCANCODE_C (A + 2) becomes vk::KeyA + 2.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return vk::KeyA + (scancode - SDL_SCANCODE_A);
    // SDL places 0 after 9 while the virtual codes run 0 to 9, so only 1–9 map by offset:
    // SDL_SCANCODE_3 gives Key0 + 3. The 0 key has its own case below.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return vk::Key0 + 1 + (scancode - SDL_SCANCODE_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return vk::F1 + (scancode - SDL_SCANCODE_F1);
    // SDL's F13 does not follow F12 directly, so F13–F24 get a second range that starts 12 codes
    // above vk::F1. For example, F15 gives F1 + 14.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return vk::F1 + 12 + (scancode - SDL_SCANCODE_F13);
    // Keypad 1–9 follow the digit row's pattern, with keypad 0 handled as its own case.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return vk::Numpad0 + 1 + (scancode - SDL_SCANCODE_KP_1);
    switch (scancode)
    {
    case SDL_SCANCODE_0:
        return vk::Key0;
    case SDL_SCANCODE_KP_0:
        return vk::Numpad0;
    case SDL_SCANCODE_RETURN:
        return vk::Return;
    // Keypad Enter shares the main Return code, so readers of the key table cannot tell the two
    // apart.
    case SDL_SCANCODE_KP_ENTER:
        return vk::Return;
    case SDL_SCANCODE_ESCAPE:
        return vk::Escape;
    case SDL_SCANCODE_BACKSPACE:
        return vk::Back;
    case SDL_SCANCODE_TAB:
        return vk::Tab;
    case SDL_SCANCODE_SPACE:
        return vk::Space;
    case SDL_SCANCODE_MINUS:
        return vk::OemMinus;
    case SDL_SCANCODE_EQUALS:
        return vk::OemPlus;
    case SDL_SCANCODE_LEFTBRACKET:
        return vk::Oem4;
    case SDL_SCANCODE_RIGHTBRACKET:
        return vk::Oem6;
    case SDL_SCANCODE_BACKSLASH:
        return vk::Oem5;
    // The non-US hash key is given the same code as backslash.
    case SDL_SCANCODE_NONUSHASH:
        return vk::Oem5;
    case SDL_SCANCODE_SEMICOLON:
        return vk::Oem1;
    case SDL_SCANCODE_APOSTROPHE:
        return vk::Oem7;
    case SDL_SCANCODE_GRAVE:
        return vk::Oem3;
    case SDL_SCANCODE_COMMA:
        return vk::OemComma;
    case SDL_SCANCODE_PERIOD:
        return vk::OemPeriod;
    case SDL_SCANCODE_SLASH:
        return vk::Oem2;
    // The extra key of non-US layouts gets its own code, distinct from backslash.
    case SDL_SCANCODE_NONUSBACKSLASH:
        return vk::Oem102;
    case SDL_SCANCODE_CAPSLOCK:
        return vk::Capital;
    case SDL_SCANCODE_PRINTSCREEN:
        return vk::Snapshot;
    case SDL_SCANCODE_SCROLLLOCK:
        return vk::ScrollLock;
    case SDL_SCANCODE_PAUSE:
        return vk::Pause;
    case SDL_SCANCODE_INSERT:
        return vk::Insert;
    case SDL_SCANCODE_HOME:
        return vk::Home;
    case SDL_SCANCODE_PAGEUP:
        return vk::Prior;
    case SDL_SCANCODE_DELETE:
        return vk::Delete;
    case SDL_SCANCODE_END:
        return vk::End;
    case SDL_SCANCODE_PAGEDOWN:
        return vk::Next;
    case SDL_SCANCODE_RIGHT:
        return vk::Right;
    case SDL_SCANCODE_LEFT:
        return vk::Left;
    case SDL_SCANCODE_DOWN:
        return vk::Down;
    case SDL_SCANCODE_UP:
        return vk::Up;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return vk::NumLock;
    case SDL_SCANCODE_KP_DIVIDE:
        return vk::Divide;
    case SDL_SCANCODE_KP_MULTIPLY:
        return vk::Multiply;
    case SDL_SCANCODE_KP_MINUS:
        return vk::Subtract;
    case SDL_SCANCODE_KP_PLUS:
        return vk::Add;
    case SDL_SCANCODE_KP_PERIOD:
        return vk::Decimal;
    case SDL_SCANCODE_KP_COMMA:
        return vk::Separator;
    case SDL_SCANCODE_APPLICATION:
        return vk::Apps;
    case SDL_SCANCODE_HELP:
        return vk::Help;
    case SDL_SCANCODE_SELECT:
        return vk::Select;
    case SDL_SCANCODE_EXECUTE:
        return vk::Execute;
    case SDL_SCANCODE_CLEAR:
        return vk::Clear;
    case SDL_SCANCODE_LCTRL:
        return vk::LeftControl;
    case SDL_SCANCODE_LSHIFT:
        return vk::LeftShift;
    // The Alt keys map to the Menu codes, which GenericModifierOf folds into vk::Menu.
    case SDL_SCANCODE_LALT:
        return vk::LeftMenu;
    case SDL_SCANCODE_LGUI:
        return vk::LeftWin;
    case SDL_SCANCODE_RCTRL:
        return vk::RightControl;
    case SDL_SCANCODE_RSHIFT:
        return vk::RightShift;
    case SDL_SCANCODE_RALT:
        return vk::RightMenu;
    case SDL_SCANCODE_RGUI:
        return vk::RightWin;
    // Keys not listed here, and not in the ranges above, have no virtual code.
    default:
        return 0;
    }
}

int VirtualKeyOfMouseButton(int button)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        return vk::LeftButton;
    case SDL_BUTTON_RIGHT:
        return vk::RightButton;
    case SDL_BUTTON_MIDDLE:
        return vk::MiddleButton;
    case SDL_BUTTON_X1:
        return vk::ExtraButton1;
    case SDL_BUTTON_X2:
        return vk::ExtraButton2;
    // Buttons beyond the second extra button give 0.
    default:
        return 0;
    }
}

// Lets KeyTable::Set keep a side-neutral code down while either side is. Any other key, the Win
// keys included, gives 0 and gets no generic entry.
int GenericModifierOf(int virtualKey)
{
    switch (virtualKey)
    {
    case vk::LeftShift:
    case vk::RightShift:
        return vk::Shift;
    case vk::LeftControl:
    case vk::RightControl:
        return vk::Control;
    case vk::LeftMenu:
    case vk::RightMenu:
        return vk::Menu;
    default:
        return 0;
    }
}
} // namespace platform
