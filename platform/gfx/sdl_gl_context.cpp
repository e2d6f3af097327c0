/*
 * Exposes the main SDL window and its GL context through the GlContext interface. Both are fetched
 * from platform/window on every call and never stored, so the object stays usable across window
 * creation and loss.
 */
#include "platform/gfx/sdl_gl_context.h"

#include "platform/window.h"

#include <SDL.h>

namespace gfx
{
namespace
{
class MainWindowGlContext final : public GlContext
{
public:
    bool MakeCurrent() override
    {
        SDL_Window* window = platform::MainWindow();
        auto context = static_cast<SDL_GLContext>(platform::MainGlContext());
        if (window == nullptr || context == nullptr)
        {
            return false;
        }
        // Skips the SDL call when this context is already current on the calling thread.
        // SDL_GL_MakeCurrent returns 0 on success.
        if (SDL_GL_GetCurrentContext() == context)
        {
            return true;
        }
        return SDL_GL_MakeCurrent(window, context) == 0;
    }
    bool HasWindow() const override { return platform::MainWindow() != nullptr; }
    void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }
    void SwapBuffers() override
    {
        SDL_Window* window = platform::MainWindow();
        // No swap happens before the window exists or while the display is lost.
        if (window != nullptr && !platform::DisplayLost())
        {
            SDL_GL_SwapWindow(window);
        }
    }
};
} // namespace

std::unique_ptr<GlContext> CreateMainWindowGlContext()
{
    return std::make_unique<MainWindowGlContext>();
}
} // namespace gfx
