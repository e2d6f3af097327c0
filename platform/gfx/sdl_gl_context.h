#pragma once

#include "platform/gfx/gl_context.h"

#include <memory>

namespace gfx
{
// The main window's OpenGL context (platform/window.h), looked up at each use, so it can be made before
// the window exists; MakeCurrent fails while there is no window or no context.
std::unique_ptr<GlContext> CreateMainWindowGlContext();
} // namespace gfx
