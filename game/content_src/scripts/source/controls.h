/*
 * Maps each game action to four key codes, any one of which counts. held tests the current state
 * and pressed tests only a press in this step, through keyboard_check and keyboard_check_pressed,
 * for keys and pad parts alike. The movement, jump and menu helpers each pass one fixed set of
 * arrow, letter, pad axis, hat and button codes.
 */
#pragma once
#include "dummy.h"

// Key codes: keyboard virtual keys, and pad components (device 2 in the top byte, then pad index,
// component kind and component index).
const uint KEY_ENTER = 13;
const uint KEY_ESCAPE = 27;
const uint KEY_SPACE = 32;
const uint KEY_LEFT = 37;
const uint KEY_UP = 38;
const uint KEY_RIGHT = 39;
const uint KEY_DOWN = 40;
const uint KEY_A = 65;
const uint KEY_D = 68;
const uint KEY_S = 83;
const uint KEY_W = 87;
const uint KEY_F11 = 122;

// Pad codes put 2 in the top byte. Axes sit at 0 to 3, hat directions from 0x100 and buttons from
// 0x200, so start is 0x02000207.
const uint PAD = 0x02000000;
const uint PAD_AXIS_X_RIGHT = PAD + 0;
const uint PAD_AXIS_X_LEFT = PAD + 1;
const uint PAD_AXIS_Y_DOWN = PAD + 2;
const uint PAD_AXIS_Y_UP = PAD + 3;
const uint PAD_HAT_UP = PAD + 0x100;
const uint PAD_HAT_DOWN = PAD + 0x101;
const uint PAD_HAT_LEFT = PAD + 0x102;
const uint PAD_HAT_RIGHT = PAD + 0x103;
const uint PAD_BUTTON_JUMP = PAD + 0x200;
const uint PAD_BUTTON_BACK = PAD + 0x201;
const uint PAD_BUTTON_START = PAD + 0x207;

bool held( uint a, uint b, uint c, uint d )
{
	return keyboard_check( a ) || keyboard_check( b ) || keyboard_check( c ) || keyboard_check( d );
}

bool pressed( uint a, uint b, uint c, uint d )
{
	return keyboard_check_pressed( a ) || keyboard_check_pressed( b ) || keyboard_check_pressed( c ) ||
		keyboard_check_pressed( d );
}

bool left_held()
{
	return held( KEY_LEFT, KEY_A, PAD_AXIS_X_LEFT, PAD_HAT_LEFT );
}

bool right_held()
{
	return held( KEY_RIGHT, KEY_D, PAD_AXIS_X_RIGHT, PAD_HAT_RIGHT );
}

bool jump_held()
{
	// The up arrow and W also jump, and the same keys move up in menus.
	return held( KEY_SPACE, KEY_UP, KEY_W, PAD_BUTTON_JUMP );
}

bool jump_pressed()
{
	return pressed( KEY_SPACE, KEY_UP, KEY_W, PAD_BUTTON_JUMP );
}

bool menu_up_pressed()
{
	return pressed( KEY_UP, KEY_W, PAD_HAT_UP, PAD_AXIS_Y_UP );
}

bool menu_down_pressed()
{
	return pressed( KEY_DOWN, KEY_S, PAD_HAT_DOWN, PAD_AXIS_Y_DOWN );
}

bool menu_left_pressed()
{
	return pressed( KEY_LEFT, KEY_A, PAD_HAT_LEFT, PAD_AXIS_X_LEFT );
}

bool menu_right_pressed()
{
	return pressed( KEY_RIGHT, KEY_D, PAD_HAT_RIGHT, PAD_AXIS_X_RIGHT );
}

bool accept_pressed()
{
	return pressed( KEY_ENTER, KEY_SPACE, PAD_BUTTON_JUMP, PAD_BUTTON_START );
}

bool menu_pressed()
{
	// Back is passed twice only to fill the fourth slot, so escape, start and back each open the
	// menu.
	return pressed( KEY_ESCAPE, PAD_BUTTON_START, PAD_BUTTON_BACK, PAD_BUTTON_BACK );
}
