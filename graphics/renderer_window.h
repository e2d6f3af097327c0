#pragma once

#include "graphics/renderer.h"

#include <memory>

// The program's renderer: OpenGL on the main window (which may be made after it), the window's client
// size, and failures shown as message boxes.
std::unique_ptr<qoRenderer> CreateMainWindowRenderer(RavelwickImpl* app);
