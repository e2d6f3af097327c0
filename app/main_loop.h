#pragma once

#include "core/input_devices.h"

#include <string>

// True when Alt (either side) and F4 are both down (pressed, held or double-tapped) in these states.
bool AltF4Held(const InputDevices& input);

// The program after its entry: start-up, the main loop and shutdown. Returns 0.
int RunMainLoop(const std::string& commandLine, int showCommand);
