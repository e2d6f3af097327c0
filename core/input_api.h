#pragma once

#include "core/value_types.h"

#include <angelscript.h>

#include <cstdint>

// Registers the input functions for scripts; "vec2" must be registered already.
void RegisterInputApi(AngelScript::asIScriptEngine* engine);

// The registered functions. Each reads or changes the engine's current input set (CurrentInput());
// without an installed input they read nothing.
namespace input_api
{
bool keyboard_check(uint32_t code);
bool keyboard_check_pressed(uint32_t code);
bool keyboard_check_released(uint32_t code);
bool keyboard_double_tap(uint32_t code);
uint32_t get_current_input();
void remove_key_press(uint32_t code);
// Buttons 1 left, 2 right, 3 middle, 4 and 5 the extra buttons.
bool mouse_check(uint8_t button);
bool mouse_check_pressed(uint8_t button);
bool mouse_check_released(uint8_t button);
int mouse_scroll();
vec2 get_mouse_position();
float get_mouse_x();
float get_mouse_y();
void set_input_main();
void set_input_game();
void update_input();
void update_input_end();
} // namespace input_api
