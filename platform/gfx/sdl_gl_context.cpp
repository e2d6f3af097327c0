#include "platform/gfx/sdl_gl_context.h"

#include "platform/window.h"

#include <SDL.h>

namespace gfx
{
namespace
{
class SdlGlContext final : public GlContext
{
public:
    SdlGlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    bool MakeCurrent() override
    {
        if (SDL_GL_GetCurrentContext() == context_)
        {
            return true;
        }
        return SDL_GL_MakeCurrent(window_, context_) == 0;
    }
    bool HasWindow() const override { return true; }
    void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }
    void SwapBuffers() override { SDL_GL_SwapWindow(window_); }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};
} // namespace

std::unique_ptr<GlContext> CreateMainWindowGlContext()
{
    SDL_Window* window = platform::MainWindow();
    void* context = platform::MainGlContext();
    if (window == nullptr || context == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<SdlGlContext>(window, static_cast<SDL_GLContext>(context));
}
} // namespace gfx
