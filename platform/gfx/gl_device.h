#pragma once

#include "platform/gfx/device.h"
#include "platform/gfx/gl_context.h"

#include <memory>

namespace gfx
{
// The OpenGL device over a context that outlives it. The back buffer is the window's own, drawn with its
// origin at the top left, where the driver can do that; else (and always when presentByBlit is set, and
// without a window) a framebuffer of the device's that Present flips onto the window.
std::unique_ptr<Device> CreateGlDevice(GlContext& context, bool presentByBlit = false);
} // namespace gfx
