// Frames drawn straight onto the window (its origin turned to the top left) against frames drawn into a
// framebuffer of the device's and flipped onto the window by Present, and the view copied onto the back
// buffer against the composition quad: the window shows the same pixels, also where letterbox edges fall
// on pixel centres, and whatever the back buffer held before the frame is gone. Real window on a private
// Xvfb, llvmpipe.

#include "graphics/render_scene.h"
#include "graphics/renderer.h"
#include "platform/gfx/gl_api.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/sdl_gl_context.h"
#include "platform/window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_window.h"
#include "tests/support/xvfb.h"

#include <SDL.h>
#include <gtest/gtest.h>

// Xlib's macros (None, Bool) would clash with names inside GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// SDL's video start keeps a D-Bus connection for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus\n";
}

namespace
{
// The window as the X server holds it, 0xRRGGBB per pixel, rows top first; empty when it cannot be read.
std::vector<uint32_t> CaptureWindow(unsigned long window, int width, int height)
{
    std::vector<uint32_t> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return pixels;
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image != nullptr)
    {
        pixels.reserve(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

class WindowPresentPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_.ready()) << xvfb_.error();
        ::setenv("DISPLAY", xvfb_.display().c_str(), 1);
        ASSERT_TRUE(platform::InitVideo("ZembroEngine"));
        ASSERT_TRUE(platform::CreateMainWindow("Ravelwick", 320, 200));
        ASSERT_NE(platform::MainGlContext(), nullptr);
        platform::ShowMainWindow();
        context_ = gfx::CreateMainWindowGlContext();
    }

    void TearDown() override
    {
        context_.reset();
        platform::DestroyMainWindow();
        platform::ShutdownVideo();
    }

    // One frame of a colour per view row crossed by a colour per seventh column, then what the window
    // shows. A fast frame copies the view onto the back buffer; a plain one draws the composition quad.
    // What the device held in the driver goes to driverBytes.
    std::vector<uint32_t> Draw(int width, int height, bool presentByBlit, bool fast, uint64_t& driverBytes)
    {
        RendererHost host;
        host.clientSize = [=](int& w, int& h)
        {
            w = width;
            h = height;
        };
        host.messageBox = [this](const std::string& text, const std::string& caption)
        { messages_.push_back(caption + ": " + text); };
        auto renderer =
            std::make_unique<qoRenderer>(nullptr, gfx::CreateGlDevice(*context_, presentByBlit), host);
        renderer->UpdateClientSize();
        EXPECT_TRUE(renderer->DeviceReady());
        renderer->SetFastFrame(fast);
        auto* scene = new qo_render_scene(renderer.get(), nullptr, 1, 1);
        renderer->AddScene(scene);
        scene->Release();
        const float halfWidth = float(renderer->ViewWidth()) / 2.0f;
        const float halfHeight = float(renderer->ViewHeight()) / 2.0f;
        for (uint32_t row = 0; row < renderer->ViewHeight(); ++row)
        {
            const float y = float(row) - halfHeight;
            const uint32_t colour = 0xFF000000u | (row & 0xFF) << 16 | (row >> 8) << 8 | 0x40;
            scene->DrawRectangle(0, 0, -halfWidth + 1, y, halfWidth - 1, y + 1, 0, colour);
        }
        for (uint32_t column = 0; column < renderer->ViewWidth(); column += 7)
        {
            const float x = float(column) - halfWidth;
            const uint32_t colour = 0xFF000000u | (column & 0xFF) << 8 | (column >> 8) << 16 | 0x80;
            scene->DrawRectangle(0, 0, x, -halfHeight, x + 1, halfHeight, 0, colour);
        }
        // What the window's back buffer held before must not show, in the bars least of all.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->BuildBatches();
        renderer->ResetQueues();
        renderer->RenderFrame();
        // The composition quad went where it was meant to.
        GLint origin = 0;
        glGetIntegerv(GL_CLIP_ORIGIN, &origin);
        EXPECT_EQ(origin, presentByBlit || fast ? GL_LOWER_LEFT : GL_UPPER_LEFT);
        driverBytes = renderer->Device().DriverBytes();
        renderer.reset();
        return CaptureWindow(platform::MainWindowX11Id(), width, height);
    }

    ScopedWorkingDir cwd_{std::string(RAVELWICK_SOURCE_DIR) + "/game"};
    Xvfb xvfb_{"1280x1024x24"};
    std::unique_ptr<gfx::GlContext> context_;
    std::vector<std::string> messages_;
};

TEST_F(WindowPresentPixels, SamePixelsEveryWay)
{
    struct Size
    {
        int width, height;
    };
    // Bars of even and odd sizes, a view of the full height (edges on pixel centres) and an odd width.
    const Size sizes[] = {{320, 200}, {320, 201}, {640, 360}, {500, 200}, {401, 300}};
    for (const Size& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        SDL_SetWindowSize(platform::MainWindow(), size.width, size.height);
        const WindowGeometry geometry = WaitForWindowSize(xvfb_, platform::MainWindowX11Id(), size.width,
                                                          size.height, std::chrono::seconds(5));
        ASSERT_EQ(geometry.height, size.height);
        // The reference: the composition quad drawn into the device's framebuffer, flipped by Present.
        uint64_t referenceBytes = 0;
        const std::vector<uint32_t> reference = Draw(size.width, size.height, true, false, referenceBytes);
        ASSERT_EQ(reference.size(), size_t(size.width) * size_t(size.height));
        // The pattern is there at all, in the middle of the view.
        EXPECT_NE(reference[size_t(size.height / 2) * size_t(size.width) + size_t(size.width / 2)], 0u);
        struct Way
        {
            const char* name;
            bool presentByBlit, fast;
        };
        const Way ways[] = {{"quad onto the window", false, false},
                            {"copy into the framebuffer", true, true},
                            {"copy onto the window", false, true}};
        for (const Way& way : ways)
        {
            uint64_t bytes = 0;
            const std::vector<uint32_t> drawn =
                Draw(size.width, size.height, way.presentByBlit, way.fast, bytes);
            ASSERT_EQ(drawn.size(), reference.size()) << way.name;
            // Drawn straight onto the window, the device holds no back colour surface of its own.
            const uint64_t backColour = uint64_t(size.width) * uint64_t(size.height) * 4;
            EXPECT_EQ(bytes, way.presentByBlit ? referenceBytes : referenceBytes - backColour) << way.name;
            size_t differences = 0;
            size_t first = 0;
            for (size_t i = 0; i < drawn.size(); ++i)
            {
                if (drawn[i] != reference[i] && differences++ == 0)
                    first = i;
            }
            EXPECT_EQ(differences, 0u) << way.name << ": first at row " << first / size_t(size.width)
                                       << ", column " << first % size_t(size.width);
        }
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}
} // namespace
