// The renderer drawing for real on llvmpipe (EGL surfaceless), checked on the back buffer it presents.

#include "graphics/png.h"
#include "graphics/render_scene.h"
#include "graphics/renderer.h"
#include "graphics/sprite_manager.h"
#include "platform/gfx/gl_device.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
int Red(uint32_t p)
{
    return int((p >> 16) & 0xFF);
}
int Green(uint32_t p)
{
    return int((p >> 8) & 0xFF);
}
int Blue(uint32_t p)
{
    return int(p & 0xFF);
}

class RendererPixels : public ::testing::Test
{
protected:
    void Start(int width, int height)
    {
        clientWidth_ = width;
        clientHeight_ = height;
        context_ = gfx::CreateEglSurfacelessContext();
        ASSERT_NE(context_, nullptr);
        RendererHost host;
        host.clientSize = [this](int& w, int& h)
        {
            w = clientWidth_;
            h = clientHeight_;
        };
        host.messageBox = [this](const std::string& text, const std::string& caption)
        { messages_.push_back(caption + ": " + text); };
        renderer_ = std::make_unique<qoRenderer>(nullptr, gfx::CreateGlDevice(*context_), host);
        renderer_->UpdateClientSize();
        ASSERT_TRUE(renderer_->DeviceReady()) << (messages_.empty() ? "" : messages_[0]);
    }

    void TearDown() override
    {
        textures_.clear();
        renderer_.reset();
        context_.reset();
    }

    qo_render_scene* AddScene(uint32_t layers, uint32_t subLayers)
    {
        auto* scene = new qo_render_scene(renderer_.get(), renderer_->SpriteManager(), layers, subLayers);
        renderer_->AddScene(scene);
        scene->Release();
        return scene;
    }

    // A texture of one colour in the render-texture table; its index.
    uint16_t SolidTexture(uint32_t colour)
    {
        auto texture = std::make_unique<RenderTexture>(renderer_.get(), 4, 4, 0, false);
        texture->index = renderer_->SpriteManager()->RegisterRenderTexture(texture.get());
        texture->Create();
        const std::vector<uint32_t> pixels(16, colour);
        EXPECT_TRUE(texture->Texture()->Upload(0, 0, 4, 4, pixels.data(), 4));
        textures_.push_back(std::move(texture));
        return textures_.back()->index;
    }

    // An opaque textured box in world coordinates.
    static void QueueSolid(qo_render_scene& scene, uint32_t layer, uint16_t texture, float x1, float y1,
                           float x2, float y2)
    {
        RenderPrimitive primitive;
        primitive.Init();
        primitive.SetQuad(BoxTransform((x1 + x2) / 2, (y1 + y2) / 2, x2 - x1, y2 - y1, 0));
        primitive.SetColour(0xFFFFFFFF, MakeKey(texture, kModeMainNoFilter, 0), kDefaultFogWord);
        ASSERT_FALSE(primitive.IsTranslucent());
        ASSERT_NE(scene.QueuePrimitive(primitive, layer, 0), nullptr);
    }

    void Frame()
    {
        renderer_->BuildBatches();
        renderer_->ResetQueues();
        renderer_->RenderFrame();
        uint32_t w = 0;
        uint32_t h = 0;
        ASSERT_TRUE(renderer_->Device().ReadBackBuffer(pixels_, w, h));
        ASSERT_EQ(w, uint32_t(clientWidth_));
        ASSERT_EQ(h, uint32_t(clientHeight_));
    }

    // Back-buffer pixel, (0, 0) the top left of the window.
    uint32_t At(int x, int y) const { return pixels_[size_t(y) * size_t(clientWidth_) + size_t(x)]; }

    ScopedWorkingDir cwd_{std::string(RAVELWICK_SOURCE_DIR) + "/game"};
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    std::vector<std::string> messages_;
    std::unique_ptr<gfx::GlContext> context_;
    std::unique_ptr<qoRenderer> renderer_;
    std::vector<std::unique_ptr<RenderTexture>> textures_;
    std::vector<uint32_t> pixels_;
};

// In a 320 x 180 client the view fills the window: world (x, y) is window pixel (x + 160, y + 90).
TEST_F(RendererPixels, FlatColourLandsWhereTheWorldSaysWithYDown)
{
    Start(320, 180);
    qo_render_scene* scene = AddScene(1, 1);
    scene->DrawRectangle(0, 0, -160, -90, 0, 90, 0, 0xFFFF0000);
    scene->DrawRectangle(0, 0, 0, -90, 160, -45, 0, 0xFF00FF00);
    Frame();
    EXPECT_EQ(At(80, 90), 0xFFFF0000u);
    EXPECT_EQ(At(159, 179), 0xFFFF0000u);
    EXPECT_EQ(At(160, 90), 0xFF000000u);
    EXPECT_EQ(At(240, 20), 0xFF00FF00u);
    EXPECT_EQ(At(240, 44), 0xFF00FF00u);
    EXPECT_EQ(At(240, 45), 0xFF000000u);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(RendererPixels, TranslucentColourBlendsPremultipliedOverWhatIsBehind)
{
    Start(320, 180);
    qo_render_scene* scene = AddScene(1, 1);
    scene->DrawRectangle(0, 0, -160, -90, 160, 90, 0, 0xFF0000FF);
    scene->DrawRectangle(0, 0, -160, -90, 160, 90, 0, 0x80FF0000);
    Frame();
    const uint32_t p = At(100, 100);
    EXPECT_NEAR(Red(p), 128, 2);
    EXPECT_NEAR(Green(p), 0, 1);
    EXPECT_NEAR(Blue(p), 127, 2);
}

TEST_F(RendererPixels, LaterBucketsAreInFrontWhateverTheQueueOrder)
{
    Start(320, 180);
    renderer_->CreateSpriteManager();
    renderer_->ReleaseDeviceObjects();
    renderer_->CreateDevice();
    ASSERT_TRUE(renderer_->DeviceReady());
    const uint16_t green = SolidTexture(0xFF00FF00);
    const uint16_t red = SolidTexture(0xFFFF0000);
    qo_render_scene* scene = AddScene(2, 1);
    // Front layer first: the opaque pass draws it first, so only depth keeps the back layer behind it.
    QueueSolid(*scene, 1, green, -160, -90, 0, 90);
    QueueSolid(*scene, 0, red, -160, -90, 160, 90);
    // A translucent box behind the green one is hidden; one in front of the red is seen.
    scene->DrawRectangle(0, 0, -160, -90, -80, 90, 0, 0x80FFFFFF);
    scene->DrawRectangle(1, 0, 80, -90, 160, 90, 0, 0x800000FF);
    Frame();
    EXPECT_EQ(At(40, 90), 0xFF00FF00u);
    EXPECT_EQ(At(120, 90), 0xFF00FF00u);
    EXPECT_EQ(At(200, 90), 0xFFFF0000u);
    const uint32_t tinted = At(280, 90);
    EXPECT_NEAR(Red(tinted), 127, 2);
    EXPECT_NEAR(Blue(tinted), 128, 2);
}

TEST_F(RendererPixels, ViewIsLetterboxedIntoTheClientArea)
{
    struct Case
    {
        int width, height;
        int left, top, right, bottom; // the view's pixels, right and bottom exclusive
    };
    const Case cases[] = {{320, 240, 0, 30, 320, 210}, {400, 180, 40, 0, 360, 180}};
    for (const Case& c : cases)
    {
        Start(c.width, c.height);
        qo_render_scene* scene = AddScene(1, 1);
        scene->DrawRectangle(0, 0, -200, -200, 200, 200, 0, 0xFFFFFFFF);
        Frame();
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height);
        const int midX = c.width / 2;
        const int midY = c.height / 2;
        EXPECT_EQ(At(midX, midY), 0xFFFFFFFFu) << label;
        EXPECT_EQ(At(midX, c.top), 0xFFFFFFFFu) << label;
        EXPECT_EQ(At(midX, c.bottom - 1), 0xFFFFFFFFu) << label;
        EXPECT_EQ(At(c.left, midY), 0xFFFFFFFFu) << label;
        EXPECT_EQ(At(c.right - 1, midY), 0xFFFFFFFFu) << label;
        if (c.top > 0)
        {
            EXPECT_EQ(At(midX, c.top - 1), 0u) << label;
            EXPECT_EQ(At(midX, c.bottom), 0u) << label;
        }
        if (c.left > 0)
        {
            EXPECT_EQ(At(c.left - 1, midY), 0u) << label;
            EXPECT_EQ(At(c.right, midY), 0u) << label;
        }
        TearDown();
    }
}

TEST_F(RendererPixels, EveryViewRowAndColumnShowsOnceBehindOddBars)
{
    struct Case
    {
        int width, height;
    };
    // Bars of 30.5 rows, and of 20.5 columns: pixel centres fall half a view pixel off.
    const Case cases[] = {{320, 241}, {361, 180}};
    for (const Case& c : cases)
    {
        Start(c.width, c.height);
        qo_render_scene* scene = AddScene(1, 1);
        scene->DrawRectangle(0, 0, -160, -90, 160, 90, 0, 0xFFFFFFFF);
        // The first and last view row and column in colours of their own.
        scene->DrawRectangle(0, 0, -160, -90, 160, -89, 0, 0xFFFF0000);
        scene->DrawRectangle(0, 0, -160, 89, 160, 90, 0, 0xFF00FF00);
        scene->DrawRectangle(0, 0, -160, -80, -159, 80, 0, 0xFF0000FF);
        scene->DrawRectangle(0, 0, 159, -80, 160, 80, 0, 0xFFFF00FF);
        Frame();
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height);
        int counts[5] = {};
        for (int y = 0; y < c.height; ++y)
        {
            const uint32_t p = At(c.width / 2, y);
            counts[0] += p == 0xFFFF0000u;
            counts[1] += p == 0xFF00FF00u;
            counts[2] += p == 0xFFFFFFFFu;
        }
        for (int x = 0; x < c.width; ++x)
        {
            const uint32_t p = At(x, c.height / 2);
            counts[3] += p == 0xFF0000FFu;
            counts[4] += p == 0xFFFF00FFu;
        }
        EXPECT_EQ(counts[0], 1) << label;
        EXPECT_EQ(counts[1], 1) << label;
        EXPECT_EQ(counts[2], 178) << label;
        EXPECT_EQ(counts[3], 1) << label;
        EXPECT_EQ(counts[4], 1) << label;
        TearDown();
    }
}

TEST_F(RendererPixels, DitheredGradientReachesBothEndColours)
{
    Start(320, 180);
    qo_render_scene* scene = AddScene(1, 1);
    scene->DrawGradientDithered(0, 0, -160, -90, 160, 90, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000);
    Frame();
    for (int y : {0, 90, 179})
    {
        EXPECT_LE(Red(At(0, y)), 2) << y;
        EXPECT_GE(Red(At(319, y)), 253) << y;
        EXPECT_NEAR(Red(At(160, y)), 128, 3) << y;
        EXPECT_EQ(At(0, y) >> 24, 0xFFu);
    }
    // Left to right it only grows (give or take the dither).
    for (int x = 8; x < 320; x += 8)
    {
        EXPECT_GE(Red(At(x, 50)) + 2, Red(At(x - 8, 50))) << x;
    }
}

TEST_F(RendererPixels, GlassBlursWhatLiesUnderThePanel)
{
    Start(320, 180);
    qo_render_scene* background = AddScene(1, 1);
    qo_render_scene* overlay = AddScene(1, 1);
    background->DrawRectangle(0, 0, -160, -90, 0, 90, 0, 0xFFFFFFFF);
    overlay->DrawRectangleGlass(0, 0, -40, -30, 40, 30, 0, 0x00000000);
    Frame();
    // Away from the panel the edge between white and black stays sharp.
    EXPECT_EQ(At(158, 30), 0xFFFFFFFFu);
    EXPECT_EQ(At(162, 30), 0xFF000000u);
    // Under the panel it is smeared across.
    EXPECT_GT(Red(At(158, 90)), 20);
    EXPECT_LT(Red(At(158, 90)), 250);
    EXPECT_GT(Red(At(163, 90)), 5);
    // Far inside the panel, on either side, the colour is what was there.
    EXPECT_GT(Red(At(125, 90)), 240);
    EXPECT_LT(Red(At(195, 90)), 15);
}

TEST_F(RendererPixels, ScreenshotIsTheViewCentreScaledFlippedAndBordered)
{
    Start(320, 180);
    qo_render_scene* scene = AddScene(1, 1);
    // Green above world y -15; below it red on the left and blue on the right.
    scene->DrawRectangle(0, 0, -160, -90, 160, -15, 0, 0xFF00FF00);
    scene->DrawRectangle(0, 0, -160, -15, 0, 90, 0, 0xFFFF0000);
    scene->DrawRectangle(0, 0, 0, -15, 160, 90, 0, 0xFF0000FF);
    renderer_->RequestScreenshot();
    Frame();
    ASSERT_NE(renderer_->ScreenshotPng(), nullptr);
    qoImage shot;
    ASSERT_EQ(LoadPngFromMemory(shot, renderer_->ScreenshotPng(), renderer_->ScreenshotPngSize()), kPngOk);
    ASSERT_EQ(shot.Width(), 382u);
    ASSERT_EQ(shot.Height(), 182u);
    // The centre square's middle half (world x -90..90, y -45..45), twice as large, top row on top.
    struct Probe
    {
        uint32_t x, y, colour;
    };
    const Probe probes[] = {
        {50, 20, 0xFF00FF00}, {330, 20, 0xFF00FF00}, {50, 150, 0xFFFF0000}, {330, 150, 0xFF0000FF},
        {0, 0, 0u},           {381, 181, 0u},        {190, 0, 0u},          {0, 90, 0u},
    };
    for (const Probe& p : probes)
    {
        const uint32_t got = shot.GetPixel(p.x, p.y);
        EXPECT_EQ(got >> 24, p.colour >> 24) << p.x << "," << p.y;
        EXPECT_NEAR(Red(got), Red(p.colour), 2) << p.x << "," << p.y;
        EXPECT_NEAR(Green(got), Green(p.colour), 2) << p.x << "," << p.y;
        EXPECT_NEAR(Blue(got), Blue(p.colour), 2) << p.x << "," << p.y;
    }
    // The green-to-red edge sits at world y -15: 30 view rows, 60 image rows below the border.
    EXPECT_GT(Green(shot.GetPixel(50, 58)), 200);
    EXPECT_GT(Red(shot.GetPixel(50, 64)), 200);
}
} // namespace
