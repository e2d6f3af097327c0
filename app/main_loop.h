#pragma once

#include "core/input_devices.h"

#include <string>

// True when Alt (either side) and F4 are both down (pressed, held or double-tapped) in these states.
bool AltF4Held(const InputDevices& input);

// The command line as the rest of the program reads it: each argument in double quotes, joined by
// blanks, as a shell that starts us for a URL (the desktop entry's %u) would have built it on the
// desktop the game came from. Empty without arguments.
std::string CommandLineOf(int argc, const char* const* argv);

// The program after its entry: start-up, the main loop and shutdown. Returns 0.
int RunMainLoop(const std::string& commandLine, int showCommand);
