/*
 * Makes an offscreen OpenGL 3.3 core context through EGL that has no surface at all, so all
 * drawing goes to framebuffer objects. It tries the Mesa surfaceless platform first and falls back
 * to the default display. Any failed step returns null.
 */
#include "platform/gfx/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace gfx
{
namespace
{
class EglSurfacelessContext final : public GlContext
{
public:
    // Takes over a context already created on an initialised display and destroys that context
    // when it is destroyed.
    EglSurfacelessContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    ~EglSurfacelessContext() override
    {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        // The display stays initialised: terminating it unloads the driver, and the leak checker can then
        // no longer tell the driver's own process-lifetime allocations from ours.
    }
    bool MakeCurrent() override
    {
        // Binds no draw or read surface. Only framebuffer objects can be drawn to or read from
        // while this context is current.
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }
    // With no window there is nothing to present to, so the swap interval and buffer swap do
    // nothing.
    bool HasWindow() const override { return false; }
    void SetSwapInterval(int) override {}
    void SwapBuffers() override {}

private:
    EGLDisplay display_;
    EGLContext context_;
};
} // namespace

std::unique_ptr<GlContext> CreateEglSurfacelessContext()
{
    EGLDisplay display = EGL_NO_DISPLAY;
    // eglGetPlatformDisplayEXT is an extension entry point, so it is looked up at run time. It can
    // be null when the EGL library lacks it.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr)
    {
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (display == EGL_NO_DISPLAY)
    {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    }
    if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) != EGL_TRUE)
    {
        return nullptr;
    }
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
    {
        eglTerminate(display);
        return nullptr;
    }
    // Requests a 3.3 core profile, matching the entry points that gl_api.h declares.
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    // EGL_NO_CONFIG_KHR creates the context with no frame buffer configuration, which is enough
    // when no surface is ever bound.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        eglTerminate(display);
        return nullptr;
    }
    auto result = std::make_unique<EglSurfacelessContext>(display, context);
    // If the context cannot be made current, the result is dropped and its destructor destroys the
    // context.
    if (!result->MakeCurrent())
    {
        return nullptr;
    }
    return result;
}
} // namespace gfx
