/*
 * Exposes the installed Input's current set to AngelScript as global functions. Each function
 * looks up CurrentInput() again on every call and answers up, 0 or false when none is installed.
 * The keyboard checks map KeyState values onto yes-or-no questions. The mouse checks first turn a
 * script button number into a key code and then reuse the keyboard checks. update_input steps the
 * current set, and update_input_end clears its scroll.
 */
#include "core/input_api.h"

#include "core/input.h"
#include "core/registration_check.h"
#include "core/script_binding.h"

using namespace AngelScript;

namespace input_api
{
namespace
{
int32_t StateOf(uint32_t code)
{
    Input* input = CurrentInput();
    // Goes through KeyStateOf, so packed pad codes work here as well as keyboard codes.
    return input ? input->current().KeyStateOf(code) : kKeyUp;
}

// The virtual-key code of a script's mouse button number; 0 for numbers that name no button.
uint32_t MouseButtonCode(uint8_t button)
{
    // Entry 0 and numbers from 6 up give 0, which the mouse checks treat as no button, so keys[0]
    // is never read for them.
    static constexpr uint32_t kCodes[] = {0, 1, 2, 4, 5, 6};
    return button < std::size(kCodes) ? kCodes[button] : 0;
}
} // namespace

bool keyboard_check(uint32_t code)
{
    return IsDownState(StateOf(code));
}

bool keyboard_check_pressed(uint32_t code)
{
    int32_t state = StateOf(code);
    // A double tap also counts as a press, so scripts that test for presses still see the second
    // tap.
    return state == kKeyPressed || state == kKeyDoubleTap;
}

bool keyboard_check_released(uint32_t code)
{
    return StateOf(code) == kKeyReleased;
}

bool keyboard_double_tap(uint32_t code)
{
    return StateOf(code) == kKeyDoubleTap;
}

uint32_t get_current_input()
{
    Input* input = CurrentInput();
    // Holds the last plain press found by the latest update, or 0. Keyboard keys are stepped after
    // the pads, so a key press wins over a pad press in the same update.
    return input ? input->current().currentInput : 0;
}

void remove_key_press(uint32_t code)
{
    if (Input* input = CurrentInput())
        input->current().RemoveKeyPress(code);
}

bool mouse_check(uint8_t button)
{
    uint32_t code = MouseButtonCode(button);
    return code != 0 && keyboard_check(code);
}

bool mouse_check_pressed(uint8_t button)
{
    uint32_t code = MouseButtonCode(button);
    return code != 0 && keyboard_check_pressed(code);
}

bool mouse_check_released(uint8_t button)
{
    uint32_t code = MouseButtonCode(button);
    return code != 0 && keyboard_check_released(code);
}

int mouse_scroll()
{
    Input* input = CurrentInput();
    // Scroll is a float sum of notches, cut toward zero here; 2.5 notches read as 2.
    return input ? static_cast<int>(input->current().scroll.load()) : 0;
}

vec2 get_mouse_position()
{
    Input* input = CurrentInput();
    return input ? vec2{input->current().mouseX, input->current().mouseY} : vec2{0.0f, 0.0f};
}

float get_mouse_x()
{
    Input* input = CurrentInput();
    return input ? input->current().mouseX : 0.0f;
}

float get_mouse_y()
{
    Input* input = CurrentInput();
    return input ? input->current().mouseY : 0.0f;
}

void set_input_main()
{
    // Switching only changes which set later reads and updates use; each set keeps its own states.
    if (Input* input = CurrentInput())
        input->SetCurrentMain();
}

void set_input_game()
{
    if (Input* input = CurrentInput())
        input->SetCurrentGame();
}

void update_input()
{
    if (Input* input = CurrentInput())
        input->Update();
}

void update_input_end()
{
    // Only the current set is cleared, so notches added to the other set keep adding up until that
    // set is current and cleared.
    if (Input* input = CurrentInput())
        input->current().scroll.store(0.0f);
}
} // namespace input_api

void RegisterInputApi(asIScriptEngine* engine)
{
    using namespace input_api;
    // Functions declared with "property" and named get_ are read by scripts as global properties
    // without the get_ prefix, such as mouse_x.
    const ScriptFunction functions[] = {
        {"bool keyboard_check(uint)", asFUNCTION(keyboard_check)},
        {"bool keyboard_check_pressed(uint)", asFUNCTION(keyboard_check_pressed)},
        {"bool keyboard_check_released(uint)", asFUNCTION(keyboard_check_released)},
        {"bool keyboard_double_tap(uint)", asFUNCTION(keyboard_double_tap)},
        {"uint get_current_input() property", asFUNCTION(get_current_input)},
        {"void remove_key_press(uint)", asFUNCTION(remove_key_press)},
        {"bool mouse_check(uint8)", asFUNCTION(mouse_check)},
        {"bool mouse_check_pressed(uint8)", asFUNCTION(mouse_check_pressed)},
        {"bool mouse_check_released(uint8)", asFUNCTION(mouse_check_released)},
        {"int mouse_scroll()", asFUNCTION(mouse_scroll)},
        {"vec2 get_mouse_position() property", asFUNCTION(get_mouse_position)},
        {"float get_mouse_x() property", asFUNCTION(get_mouse_x)},
        {"float get_mouse_y() property", asFUNCTION(get_mouse_y)},
        {"void set_input_main()", asFUNCTION(set_input_main)},
        {"void set_input_game()", asFUNCTION(set_input_game)},
        {"void update_input()", asFUNCTION(update_input)},
        {"void update_input_end()", asFUNCTION(update_input_end)},
    };
    RegisterGlobalFunctions(engine, functions);
}
