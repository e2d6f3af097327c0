/*
 * Key and mouse-button codes in one numbering, so window.cpp can record keys and mouse buttons in
 * a single down-state table. Digits and letters equal their ASCII uppercase characters, and
 * several ranges are reached by offset from their first member.
 */
#pragma once

// The key numbering the engine and its scripts use throughout (the classic desktop virtual-key codes).
namespace vk
{
constexpr int LeftButton = 0x01;
constexpr int RightButton = 0x02;
constexpr int MiddleButton = 0x04;
constexpr int ExtraButton1 = 0x05;
constexpr int ExtraButton2 = 0x06;
constexpr int Back = 0x08;
constexpr int Tab = 0x09;
constexpr int Clear = 0x0C;
constexpr int Return = 0x0D;
constexpr int Shift = 0x10;
constexpr int Control = 0x11;
// Menu covers either Alt key, while LeftMenu and RightMenu name each side. window.cpp treats all
// three as making a key a system key.
constexpr int Menu = 0x12; // either Alt
constexpr int Pause = 0x13;
constexpr int Capital = 0x14;
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int Prior = 0x21;
constexpr int Next = 0x22;
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Select = 0x29;
constexpr int Print = 0x2A;
constexpr int Execute = 0x2B;
constexpr int Snapshot = 0x2C;
constexpr int Insert = 0x2D;
constexpr int Delete = 0x2E;
constexpr int Help = 0x2F;
constexpr int Key0 = 0x30; // '0'..'9' follow
// For example, KeyA + ('C' - 'A') gives 0x43, the code of C.
constexpr int KeyA = 0x41; // 'A'..'Z' follow
constexpr int LeftWin = 0x5B;
constexpr int RightWin = 0x5C;
constexpr int Apps = 0x5D;
constexpr int Numpad0 = 0x60; // numpad 0..9 follow
constexpr int Multiply = 0x6A;
constexpr int Add = 0x6B;
constexpr int Separator = 0x6C;
constexpr int Subtract = 0x6D;
constexpr int Decimal = 0x6E;
constexpr int Divide = 0x6F;
// F4 and F10 are F1 plus 3 and plus 9: 0x70 + 9 gives 0x79.
constexpr int F1 = 0x70; // F1..F24 follow
constexpr int F4 = 0x73;
constexpr int F10 = 0x79;
constexpr int NumLock = 0x90;
constexpr int ScrollLock = 0x91;
constexpr int LeftShift = 0xA0;
constexpr int RightShift = 0xA1;
constexpr int LeftControl = 0xA2;
constexpr int RightControl = 0xA3;
constexpr int LeftMenu = 0xA4;
constexpr int RightMenu = 0xA5;
constexpr int Oem1 = 0xBA;     // ;:
constexpr int OemPlus = 0xBB;  // =+
constexpr int OemComma = 0xBC; // ,<
constexpr int OemMinus = 0xBD; // -_
constexpr int OemPeriod = 0xBE;
constexpr int Oem2 = 0xBF; // /?
constexpr int Oem3 = 0xC0; // `~
constexpr int Oem4 = 0xDB; // [{
constexpr int Oem5 = 0xDC; // backslash
constexpr int Oem6 = 0xDD; // ]}
constexpr int Oem7 = 0xDE; // '"
constexpr int Oem102 = 0xE2;
} // namespace vk
