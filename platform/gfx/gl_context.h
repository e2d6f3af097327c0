#pragma once

#include <memory>

namespace gfx
{
// An OpenGL 3.3 core context the device draws with: the program window's, or a surfaceless one in tests.
class GlContext
{
public:
    virtual ~GlContext() = default;
    virtual bool MakeCurrent() = 0;
    // True when the context has a window whose default framebuffer the device presents to.
    virtual bool HasWindow() const = 0;
    virtual void SetSwapInterval(int interval) = 0;
    virtual void SwapBuffers() = 0;
};

// A surfaceless EGL context (Mesa); null when EGL or the context cannot be had.
std::unique_ptr<GlContext> CreateEglSurfacelessContext();
} // namespace gfx
