#pragma once

#include "core/input_source.h"

#include <memory>
#include <vector>

// The game pads attached to the main window (at most 8), through OIS. Without a window, an input
// system or devices there are none, and one log line says why.
std::vector<std::unique_ptr<GamePad>> OpenGamePads();
