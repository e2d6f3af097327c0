#pragma once

#include "platform/gfx/device.h"
#include "platform/gfx/gl_context.h"

#include <memory>

namespace gfx
{
// The OpenGL device over a context that outlives it. Draws into a back-buffer framebuffer of its own
// that Present flips onto the window.
std::unique_ptr<Device> CreateGlDevice(GlContext& context);
} // namespace gfx
