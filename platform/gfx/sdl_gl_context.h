#pragma once

#include "platform/gfx/gl_context.h"

#include <memory>

namespace gfx
{
// The main window's OpenGL context (platform/window.h); null when there is no window or no context.
std::unique_ptr<GlContext> CreateMainWindowGlContext();
} // namespace gfx
