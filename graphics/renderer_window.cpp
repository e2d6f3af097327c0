/*
 * Builds the main window's renderer: an OpenGL context, a device made on that context, and a host
 * that reads the client size and shows message boxes through the platform layer.
 */
#include "graphics/renderer_window.h"

#include "platform/gfx/gl_device.h"
#include "platform/gfx/sdl_gl_context.h"
#include "platform/message_box.h"
#include "platform/window.h"

std::unique_ptr<qoRenderer> CreateMainWindowRenderer(RavelwickImpl* app)
{
    std::unique_ptr<gfx::GlContext> context = gfx::CreateMainWindowGlContext();
    RendererHost host;
    host.clientSize = [](int& width, int& height) { platform::ClientSize(width, height); };
    host.messageBox = [](const std::string& text, const std::string& caption)
    { platform::ShowMessageBox(text, caption); };
    auto renderer = std::make_unique<qoRenderer>(app, gfx::CreateGlDevice(*context), std::move(host));
    // context_ is declared before device_, so the context is destroyed after the device that draws
    // with it.
    renderer->AdoptContext(std::move(context));
    return renderer;
}
