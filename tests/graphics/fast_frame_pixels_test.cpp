// Frames drawn the fast way (quads of a bucket at depths of their own, opaque ones nearest first, the
// opaque texels of translucent ones ahead of the blended pass, plain-colour batches without tint and fog)
// against the same frames drawn with every bucket at one depth in queue order and the full shaders: the
// same pixels, fewer fragments shaded. Real drawing on llvmpipe.

#include "core/random.h"
#include "graphics/render_scene.h"
#include "graphics/renderer.h"
#include "graphics/sprite_manager.h"
#include "platform/gfx/gl_api.h"
#include "platform/gfx/gl_device.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr uint32_t kSide = 16;

// A ball: alpha 0 in the corners, a half-covered rim and an opaque middle, premultiplied.
std::vector<uint32_t> BallTexels()
{
    std::vector<uint32_t> texels(kSide * kSide, 0);
    for (uint32_t y = 0; y < kSide; ++y)
    {
        for (uint32_t x = 0; x < kSide; ++x)
        {
            const int dx = int(x) * 2 - 15;
            const int dy = int(y) * 2 - 15;
            const int d = dx * dx + dy * dy;
            if (d < 144)
                texels[y * kSide + x] = 0xFF000000u | (x * 16) << 16 | (y * 16) << 8 | 0xA0;
            else if (d < 225)
                texels[y * kSide + x] = 0x80000000u | (x * 8) << 16 | 0x20 << 8 | (y * 8);
        }
    }
    return texels;
}

// The engine-wide generator's recurrence, kept here so the fixture does not depend on its state.
struct Lcg
{
    uint32_t seed;
    uint32_t Next(uint32_t range)
    {
        seed = seed * 214013u + 2531011u;
        return ((seed >> 16) & 0x7FFF) % range;
    }
    float Between(float low, float high) { return low + (high - low) * float(Next(1001)) / 1000.0f; }
};

struct Textures
{
    uint16_t ball = 0;
    uint16_t solid = 0;
};

struct Frame
{
    std::vector<uint32_t> view;
    std::vector<uint32_t> window;
    // Fragments that passed the depth test and were not discarded: written or blended.
    uint64_t fragmentsPassed = 0;
};

using Queue = std::function<void(qoRenderer&, const Textures&)>;

// Sprite-like quads spread over the buckets of a scene: opaque and translucent, both filters, plain,
// tinted and faded colours, rotated and at fractional positions, overlapping many times. Only the
// first layers of a scene are used when it names how many.
void QueueSprites(qo_render_scene& scene, const Textures& textures, uint32_t count, uint32_t seed,
                  uint32_t layers = 0)
{
    layers = layers == 0 ? scene.LayerCount() : layers;
    Lcg random{seed};
    const uint32_t colours[] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x80FFFFFF, 0xFF80C0FF, 0xC0FF8040};
    for (uint32_t i = 0; i < count; ++i)
    {
        const float side = random.Between(6.0f, 60.0f);
        RenderPrimitive primitive;
        primitive.Init();
        primitive.SetQuad(BoxTransform(random.Between(-170.0f, 170.0f), random.Between(-95.0f, 95.0f), side,
                                       side * random.Between(0.5f, 1.5f),
                                       random.Next(4) == 0 ? 30.0f : 0.0f));
        for (RenderVertex& vertex : primitive.vertices)
        {
            vertex.texcoord0[0] *= float(kSide);
            vertex.texcoord0[1] *= float(kSide);
        }
        const uint16_t texture = random.Next(8) == 0 ? textures.solid : textures.ball;
        const uint8_t modes[] = {kModeMain, kModeMain, kModeMainNoFilter, kModePlainQuad};
        const uint8_t mode = modes[random.Next(random.Next(5) == 0 ? 4 : 3)];
        primitive.SetColour(colours[random.Next(6)], MakeKey(texture, mode, 0), kDefaultFogWord);
        // Frames with translucent pixels are queued translucent whatever their colour.
        if (texture == textures.ball && random.Next(2) == 0)
            primitive.key |= uint32_t(kKeyTranslucent) << 24;
        scene.QueuePrimitive(primitive, random.Next(layers), random.Next(scene.SubLayerCount()));
        if (random.Next(10) == 0)
        {
            const float x = random.Between(-160.0f, 120.0f);
            const float y = random.Between(-90.0f, 60.0f);
            const uint32_t alpha = random.Next(2) == 0 ? 0xFF000000u : 0x60000000u;
            scene.DrawRectangle(random.Next(layers), 0, x, y, x + 40, y + 30, 0,
                                alpha | ((0x00336699u + i * 0x00010203u) & 0x00FFFFFFu));
        }
    }
}

class FastFramePixels : public ::testing::Test
{
protected:
    // One frame of what queue queues, on a fresh renderer.
    Frame Draw(bool fast, const Queue& queue)
    {
        // The same noise texture both times.
        qoSrand(7);
        std::unique_ptr<gfx::GlContext> context = gfx::CreateEglSurfacelessContext();
        EXPECT_NE(context, nullptr);
        if (context == nullptr)
            return {};
        RendererHost host;
        host.clientSize = [](int& w, int& h)
        {
            w = kWidth;
            h = kHeight;
        };
        host.messageBox = [this](const std::string& text, const std::string& caption)
        { messages_.push_back(caption + ": " + text); };
        auto renderer = std::make_unique<qoRenderer>(nullptr, gfx::CreateGlDevice(*context), host);
        renderer->CreateSpriteManager();
        renderer->UpdateClientSize();
        EXPECT_TRUE(renderer->DeviceReady());
        renderer->SetFastFrame(fast);

        std::vector<std::unique_ptr<RenderTexture>> owned;
        auto texture = [&](const std::vector<uint32_t>& texels)
        {
            owned.push_back(std::make_unique<RenderTexture>(renderer.get(), kSide, kSide, 0, false));
            RenderTexture& made = *owned.back();
            made.index = renderer->SpriteManager()->RegisterRenderTexture(&made);
            made.Create();
            EXPECT_TRUE(made.Texture()->Upload(0, 0, kSide, kSide, texels.data(), kSide));
            return made.index;
        };
        Textures textures;
        textures.ball = texture(BallTexels());
        textures.solid = texture(std::vector<uint32_t>(kSide * kSide, 0xFF20A040));
        queue(*renderer, textures);

        Frame frame;
        GLuint query = 0;
        glGenQueries(1, &query);
        renderer->BuildBatches();
        renderer->ResetQueues();
        glBeginQuery(GL_SAMPLES_PASSED, query);
        renderer->RenderFrame();
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint64 passed = 0;
        glGetQueryObjectui64v(query, GL_QUERY_RESULT, &passed);
        glDeleteQueries(1, &query);
        frame.fragmentsPassed = passed;
        EXPECT_TRUE(renderer->Device().ReadRenderTarget(*renderer->ViewTexture().Texture(), frame.view));
        uint32_t w = 0;
        uint32_t h = 0;
        EXPECT_TRUE(renderer->Device().ReadBackBuffer(frame.window, w, h));
        owned.clear();
        renderer.reset();
        return frame;
    }

    // Index of the first pixel that differs, or -1.
    static long FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        if (a.size() != b.size())
            return 0;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return long(i);
        return -1;
    }

    ScopedWorkingDir cwd_{std::string(RAVELWICK_SOURCE_DIR) + "/game"};
    std::vector<std::string> messages_;
};

TEST_F(FastFramePixels, SamePixelsBothWays)
{
    struct Case
    {
        const char* name;
        Queue queue;
    };
    auto scene = [](qoRenderer& renderer, uint32_t layers, uint32_t subLayers)
    {
        auto* made = new qo_render_scene(&renderer, renderer.SpriteManager(), layers, subLayers);
        renderer.AddScene(made);
        made->Release();
        return made;
    };
    const Case cases[] = {
        {"one bucket", [&](qoRenderer& r, const Textures& t) { QueueSprites(*scene(r, 1, 1), t, 300, 1); }},
        {"layers, fog and two scenes",
         [&](qoRenderer& r, const Textures& t)
         {
             qo_render_scene* back = scene(r, 3, 2);
             back->Layer(0).fog = 0x00FF00FF; // of no weight
             back->Layer(1).fog = 0x80402010;
             back->Layer(2).fog = 0xFF103050;
             back->DrawGradientDithered(0, 0, -160, -90, 160, 90, 0xFF000040, 0xFF400000, 0xFF004000,
                                        0xFF404040);
             QueueSprites(*back, t, 250, 2);
             QueueSprites(*scene(r, 2, 1), t, 80, 3);
         }},
        {"glass reads the view mid-frame",
         [&](qoRenderer& r, const Textures& t)
         {
             qo_render_scene* first = scene(r, 2, 1);
             QueueSprites(*first, t, 200, 4);
             first->DrawRectangleGlass(0, 0, -60, -40, 60, 40, 10, 0x40FFFFFF);
             QueueSprites(*scene(r, 1, 1), t, 60, 5);
         }},
        // 22528 buckets leave each room for four quads of depths of their own; some hold more.
        {"more quads than a bucket has depths for",
         [&](qoRenderer& r, const Textures& t) { QueueSprites(*scene(r, 1024, 22), t, 400, 6, 4); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Frame plain = Draw(false, c.queue);
        const Frame fast = Draw(true, c.queue);
        ASSERT_EQ(plain.view.size(), size_t(kWidth * kHeight));
        EXPECT_EQ(FirstDifference(plain.view, fast.view), -1);
        EXPECT_EQ(FirstDifference(plain.window, fast.window), -1);
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// Overlapping sprites of one bucket, opaque or with translucent rims: drawn nearest first, the depth
// test turns away what the later ones cover (the rasterizer then skips shading whole blocks of it).
TEST_F(FastFramePixels, DepthTestTurnsAwayHiddenFragments)
{
    for (const bool translucent : {false, true})
    {
        SCOPED_TRACE(translucent ? "translucent frames" : "opaque frames");
        const Queue queue = [&](qoRenderer& r, const Textures& t)
        {
            auto* made = new qo_render_scene(&r, r.SpriteManager(), 1, 1);
            r.AddScene(made);
            made->Release();
            for (int i = 0; i < 400; ++i)
            {
                RenderPrimitive primitive;
                primitive.Init();
                primitive.SetQuad(
                    BoxTransform(float((i * 37) % 300 - 150), float((i * 53) % 160 - 80), 32, 32, 0));
                for (RenderVertex& vertex : primitive.vertices)
                {
                    vertex.texcoord0[0] *= float(kSide);
                    vertex.texcoord0[1] *= float(kSide);
                }
                primitive.SetColour(0xFFFFFFFF, MakeKey(t.ball, kModeMain, translucent ? kKeyTranslucent : 0),
                                    kDefaultFogWord);
                made->QueuePrimitive(primitive, 0, 0);
            }
        };
        const Frame plain = Draw(false, queue);
        const Frame fast = Draw(true, queue);
        EXPECT_EQ(FirstDifference(plain.view, fast.view), -1);
        // 400 balls of 32 x 32 cover the 320 x 180 view about five times.
        EXPECT_GT(plain.fragmentsPassed, 4u * kWidth * kHeight);
        EXPECT_LT(fast.fragmentsPassed, plain.fragmentsPassed / 2);
    }
}

// As many translucent balls as the primitive pool holds: their opaque texels, up to the last ball's, are
// drawn ahead of the blended pass.
TEST_F(FastFramePixels, OpaqueTexelsReachTheLastQuadAFullPoolHolds)
{
    const Queue queue = [&](qoRenderer& r, const Textures& t)
    {
        auto* made = new qo_render_scene(&r, r.SpriteManager(), 1, 1);
        r.AddScene(made);
        made->Release();
        const uint32_t count = r.Pool().Capacity() * kChunkSlots;
        for (uint32_t i = 0; i < count; ++i)
        {
            RenderPrimitive primitive;
            primitive.Init();
            primitive.SetQuad(
                BoxTransform(float(int(i * 37 % 300) - 150), float(int(i * 53 % 160) - 80), 6, 6, 0));
            for (RenderVertex& vertex : primitive.vertices)
            {
                vertex.texcoord0[0] *= float(kSide);
                vertex.texcoord0[1] *= float(kSide);
            }
            primitive.SetColour(0xFFFFFFFF, MakeKey(t.ball, kModeMain, kKeyTranslucent), kDefaultFogWord);
            made->QueuePrimitive(primitive, 0, 0);
        }
        EXPECT_EQ(r.Pool().Taken(), r.Pool().Capacity());
    };
    const Frame plain = Draw(false, queue);
    const Frame fast = Draw(true, queue);
    EXPECT_EQ(FirstDifference(plain.view, fast.view), -1);
    EXPECT_LT(fast.fragmentsPassed, plain.fragmentsPassed / 2);
}
} // namespace
