#pragma once

namespace platform
{
// Virtual-key code of an SDL scancode (positions as on a US layout); 0 for keys with none.
int VirtualKeyOfScancode(int scancode);
// Virtual-key code of an SDL mouse button (1 left, 2 middle, 3 right, 4 and 5 the extra buttons); 0 else.
int VirtualKeyOfMouseButton(int button);
// The code that stands for either side of a modifier (Shift, Ctrl, Alt) given one side's code; 0 else.
int GenericModifierOf(int virtualKey);
} // namespace platform
