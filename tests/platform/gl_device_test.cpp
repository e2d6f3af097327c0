/*
 * Exercises the GL device against a surfaceless EGL context with a 64 x 32 back buffer. The
 * fixture creates the device, a 1024-vertex buffer, a 1536-index buffer filled as two triangles
 * per quad, and the shipped effect file. Its helpers write clip-space quads into the vertex
 * buffer, draw them with the FlatColour technique and read the back buffer as 32-bit ARGB pixels,
 * top row first. Tests cover texture upload and readback, clears, depth range and precision,
 * render targets, buffer lock rules, blending, effect loading errors and the count of driver
 * bytes.
 */
#include "platform/gfx/gl_device.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace
{
// RAVELWICK_SOURCE_DIR must be defined at compile time; the path points into the source tree, so
// the test reads the shipped shader file itself.
const std::string kShaderPath = std::string(RAVELWICK_SOURCE_DIR) + "/game/content/shaders/dxshader";

struct ClipQuad
{
    float left, top, right, bottom; // clip space; top is the larger y
    // One depth for all four corners.
    float z;
    // Packed as 0xAARRGGBB; WriteFlat splits it into red, green, blue and alpha floats from 0 to
    // 1.
    uint32_t colour;
};

class GlDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A surfaceless context needs no window; if none can be made, the test stops here instead
        // of passing a null context on.
        context_ = gfx::CreateEglSurfacelessContext();
        ASSERT_NE(context_, nullptr) << "no EGL surfaceless context";
        // The order is Initialise, then CreateDevice with the back buffer size, then the vertex
        // declaration, and only then the buffers.
        device_ = gfx::CreateGlDevice(*context_);
        ASSERT_TRUE(device_->Initialise());
        gfx::PresentParams params;
        params.width = kWidth;
        params.height = kHeight;
        ASSERT_TRUE(device_->CreateDevice(params));
        ASSERT_TRUE(device_->CreateVertexDeclaration());
        // 1024 vertices hold 256 quads of four, and 1536 indices hold 256 quads of six.
        vertices_ = device_->CreateVertexBuffer(1024);
        indices_ = device_->CreateIndexBuffer(1536);
        ASSERT_NE(vertices_, nullptr);
        ASSERT_NE(indices_, nullptr);
        uint32_t* index = indices_->Lock();
        // Quad q uses vertices 4q to 4q + 3 as triangles (0, 1, 2) and (0, 2, 3); for q = 2 that
        // is 8, 9, 10 and 8, 10, 11. With WriteFlat's corner order (left-top, right-top,
        // right-bottom, left-bottom) the two triangles cover the rectangle.
        for (uint32_t q = 0; q < 256; ++q)
        {
            const uint32_t b = q * 4;
            const uint32_t six[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::copy(six, six + 6, index + q * 6);
        }
        ASSERT_TRUE(indices_->Unlock());
        // A failure to load prints the effect's error text.
        gfx::EffectResult effect = device_->CreateEffectFromFile(kShaderPath);
        ASSERT_EQ(effect.status, gfx::EffectStatus::Ok) << effect.errors;
        effect_ = std::move(effect.effect);
    }

    void TearDown() override
    {
        // Released in reverse order of creation, so each GL object goes before the device and the
        // context it lives in.
        effect_.reset();
        vertices_.reset();
        indices_.reset();
        device_.reset();
        context_.reset();
    }

    // Flat-colour quads, opaque, drawn in order with depth test on.
    void DrawFlat(const std::vector<ClipQuad>& quads)
    {
        WriteFlat(quads);
        DrawWritten(quads.size());
    }

    void WriteFlat(const std::vector<ClipQuad>& quads)
    {
        // Lock(true) discards what the buffer held; the Unlock below passes the number of vertices
        // written.
        gfx::Vertex* out = vertices_->Lock(true);
        ASSERT_NE(out, nullptr);
        for (size_t i = 0; i < quads.size(); ++i)
        {
            const ClipQuad& q = quads[i];
            const float xs[4] = {q.left, q.right, q.right, q.left};
            const float ys[4] = {q.top, q.top, q.bottom, q.bottom};
            for (int v = 0; v < 4; ++v)
            {
                gfx::Vertex& vertex = out[i * 4 + v];
                // w is 1, so the clip coordinates pass through the divide unchanged; the second
                // group of four floats is left zero.
                vertex = gfx::Vertex{{xs[v], ys[v], q.z, 1.0f},
                                     {0, 0, 0, 0},
                                     {float((q.colour >> 16) & 0xFF) / 255.0f,
                                      float((q.colour >> 8) & 0xFF) / 255.0f, float(q.colour & 0xFF) / 255.0f,
                                      float(q.colour >> 24) / 255.0f}};
            }
        }
        ASSERT_TRUE(vertices_->Unlock(uint32_t(quads.size() * 4)));
    }

    // The first quads of the vertex buffer as it stands.
    void DrawWritten(size_t quads)
    {
        device_->SetVertexDeclaration();
        device_->SetStreamSource(vertices_.get(), sizeof(gfx::Vertex));
        device_->SetIndices(indices_.get());
        ASSERT_TRUE(effect_->SetTechnique("FlatColour"));
        // Begin returns the number of passes; FlatColour must have exactly one.
        ASSERT_EQ(effect_->Begin(), 1u);
        ASSERT_TRUE(effect_->BeginPass(0));
        for (size_t i = 0; i < quads; ++i)
        {
            // Quad i is drawn as two triangles from index 6i, which the index buffer maps to
            // vertices 4i to 4i + 3; 1024 is the vertex range given to the draw.
            ASSERT_TRUE(device_->DrawIndexed(0, 0, 1024, uint32_t(i * 6), 2));
        }
        effect_->EndPass();
        effect_->End();
    }

    // The back buffer cleared to black with the depth surface cleared to 1, less-or-equal test and writes.
    void BeginDepthTested(gfx::DepthStencil& depth)
    {
        device_->SetRenderTargetBackBuffer();
        device_->SetDepthStencil(&depth);
        ASSERT_TRUE(device_->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0));
        device_->SetRenderState(gfx::RenderState::ZEnable, 1);
        device_->SetRenderState(gfx::RenderState::ZWriteEnable, 1);
        device_->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; a wrong size is reported and the pixels are still returned.
    std::vector<uint32_t> BackBuffer()
    {
        std::vector<uint32_t> pixels;
        uint32_t w = 0;
        uint32_t h = 0;
        EXPECT_TRUE(device_->ReadBackBuffer(pixels, w, h));
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        return pixels;
    }

    // A readback pixel at (x, y) sits at index y * kWidth + x.
    static constexpr uint32_t kWidth = 64;
    static constexpr uint32_t kHeight = 32;
    std::unique_ptr<gfx::GlContext> context_;
    std::unique_ptr<gfx::Device> device_;
    std::unique_ptr<gfx::VertexBuffer> vertices_;
    std::unique_ptr<gfx::IndexBuffer> indices_;
    std::unique_ptr<gfx::Effect> effect_;
};

TEST_F(GlDeviceTest, TextureUploadsSubRectanglesAndReadsBackTopRowFirst)
{
    // The fourth argument false makes a plain texture, not a render target.
    auto texture = device_->CreateTexture(8, 4, gfx::Format::A8R8G8B8, false, false);
    ASSERT_NE(texture, nullptr);
    const std::vector<uint32_t> zero(32, 0);
    // The zero fill makes every texel the block does not touch read 0.
    ASSERT_TRUE(texture->Upload(0, 0, 8, 4, zero.data(), 8));
    // A 2 x 2 block taken from a source of pitch 3, placed at (5, 1).
    const uint32_t block[6] = {0x11223344, 0x55667788, 0xDEADBEEF, 0x80FF0000, 0x0000FF00, 0xCAFEBABE};
    // Pitch 3 counts texels per source row, so the block's rows start at block[0] and block[3];
    // (5, 1) and (6, 1) get block[0] and block[1], (5, 2) and (6, 2) get block[3] and block[4],
    // and block[2] and block[5] are skipped.
    ASSERT_TRUE(texture->Upload(5, 1, 2, 2, block, 3));
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(texture->ReadBack(pixels));
    ASSERT_EQ(pixels.size(), 32u);
    EXPECT_EQ(pixels[1 * 8 + 5], 0x11223344u);
    EXPECT_EQ(pixels[1 * 8 + 6], 0x55667788u);
    EXPECT_EQ(pixels[2 * 8 + 5], 0x80FF0000u);
    EXPECT_EQ(pixels[2 * 8 + 6], 0x0000FF00u);
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[2 * 8 + 7], 0u);
}

TEST_F(GlDeviceTest, UploadOutsideTheTextureIsRefused)
{
    auto texture = device_->CreateTexture(8, 4, gfx::Format::A8R8G8B8, false, false);
    ASSERT_NE(texture, nullptr);
    const std::vector<uint32_t> pixels(64, 0xFFFFFFFF);
    // Refused: x 7 plus width 2 passes width 8, y 3 plus height 2 passes height 4, x 9 lies past
    // the edge even with an empty size, and a null source.
    EXPECT_FALSE(texture->Upload(7, 0, 2, 1, pixels.data(), 2));
    EXPECT_FALSE(texture->Upload(0, 3, 1, 2, pixels.data(), 1));
    EXPECT_FALSE(texture->Upload(9, 0, 0, 0, pixels.data(), 1));
    EXPECT_FALSE(texture->Upload(0, 0, 1, 1, nullptr, 1));
    // The single last corner texel at (7, 3) fits exactly.
    EXPECT_TRUE(texture->Upload(7, 3, 1, 1, pixels.data(), 1));
}

TEST_F(GlDeviceTest, X8TexturesReadWithOpaqueAlpha)
{
    auto texture = device_->CreateTexture(2, 1, gfx::Format::X8R8G8B8, false, false);
    ASSERT_NE(texture, nullptr);
    // The X8 format ignores the stored alpha byte, so both 0x00 and 0x7F read back as 0xFF.
    const uint32_t texels[2] = {0x00123456, 0x7F654321};
    ASSERT_TRUE(texture->Upload(0, 0, 2, 1, texels, 2));
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(texture->ReadBack(pixels));
    EXPECT_EQ(pixels[0], 0xFF123456u);
    EXPECT_EQ(pixels[1], 0xFF654321u);
}

// Source row 0 lands on the last row of the rectangle, every texel once, with opaque alpha; a rectangle
// that does not fit draws nothing.
TEST_F(GlDeviceTest, CopyToBackBufferFlipsRowsAndFitsOrRefuses)
{
    auto texture = device_->CreateTexture(3, 2, gfx::Format::A8R8G8B8, true, false);
    ASSERT_NE(texture, nullptr);
    const uint32_t texels[6] = {0x10000001, 0x20000002, 0x30000003, 0x40000004, 0x50000005, 0x60000006};
    ASSERT_TRUE(texture->Upload(0, 0, 3, 2, texels, 3));
    device_->SetRenderTargetBackBuffer();
    device_->SetDepthStencil(nullptr);
    ASSERT_TRUE(device_->Clear(gfx::kClearTarget, 0xFF0000FF, 1.0f, 0));
    // The 3 x 2 texture lands with its left edge at column 5 and its top at row 7, covering
    // columns 5 to 7 and rows 7 to 8.
    ASSERT_TRUE(device_->CopyToBackBufferFlipped(*texture, 5, 7));
    std::vector<uint32_t> pixels = BackBuffer();
    // Rows 6 to 9 and columns 4 to 8 take in a one-pixel border of the blue clear around the copy.
    for (uint32_t y = 6; y <= 9; ++y)
    {
        for (uint32_t x = 4; x <= 8; ++x)
        {
            uint32_t expected = 0xFF0000FF;
            if (x >= 5 && x < 8 && y >= 7 && y < 9)
            {
                // Row 8 takes source row 0 and row 7 takes source row 1: at (6, 8) the index is (8
                // - 8) * 3 + 1 = 1, texel 0x20000002, read as 0xFF000002 because the copy forces
                // alpha opaque.
                expected = 0xFF000000u | texels[(8 - y) * 3 + (x - 5)];
            }
            EXPECT_EQ(pixels[y * kWidth + x], expected) << x << ", " << y;
        }
    }

    // 62 + 3 passes width 64 and 31 + 2 passes height 32; a left of 65 starts past the edge, and a
    // top of 4000000000 lies far past the bottom.
    const std::pair<uint32_t, uint32_t> outside[] = {{62, 0}, {0, 31}, {65, 0}, {0, 4000000000u}};
    for (const auto& [left, top] : outside)
    {
        EXPECT_FALSE(device_->CopyToBackBufferFlipped(*texture, left, top)) << left << ", " << top;
    }
    // Left 61 and top 30 put the copy flush against the bottom-right corner, which fits exactly.
    EXPECT_TRUE(device_->CopyToBackBufferFlipped(*texture, kWidth - 3, kHeight - 2));
    // The device draws on where it was pointed before.
    ASSERT_TRUE(device_->Clear(gfx::kClearTarget, 0xFF00FF00, 1.0f, 0));
    EXPECT_EQ(BackBuffer()[0], 0xFF00FF00u);
}

TEST_F(GlDeviceTest, ClearFillsTheBackBufferWhateverTheWriteMasks)
{
    device_->SetRenderTargetBackBuffer();
    device_->SetDepthStencil(nullptr);
    // Depth writes are off, and the colour clear must still fill every pixel, alpha 0x80 included.
    device_->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    ASSERT_TRUE(device_->Clear(gfx::kClearTarget, 0x80402010, 1.0f, 0));
    for (uint32_t p : BackBuffer())
    {
        ASSERT_EQ(p, 0x80402010u);
    }
    // A depth clear needs a depth surface.
    EXPECT_FALSE(device_->Clear(gfx::kClearZBuffer, 0, 1.0f, 0));
}

TEST_F(GlDeviceTest, ClearRectClearsItsRowsFromTheTopAndRefusesWhatDoesNotFit)
{
    auto target = device_->CreateTexture(kWidth, kHeight, gfx::Format::A8R8G8B8, true, false);
    ASSERT_NE(target, nullptr);
    struct Case
    {
        uint32_t left, top, width, height;
        bool fits;
    };
    // Cases: the whole surface, an inner rectangle, the last pixel, an empty rectangle at the
    // bottom edge (which fits, clearing nothing), one a pixel too wide, one running a row past the
    // bottom, and an empty one starting past the right edge.
    const Case cases[] = {
        {0, 0, kWidth, kHeight, true}, {3, 1, 5, 2, true},           {kWidth - 1, kHeight - 1, 1, 1, true},
        {4, kHeight, 3, 0, true},      {0, 0, kWidth + 1, 1, false}, {2, kHeight - 1, 1, 2, false},
        {kWidth + 1, 0, 0, 0, false},
    };
    // Each case runs on the back buffer and on a texture target, so both must count rows from the
    // top the same way.
    for (const bool toTexture : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(toTexture ? "texture " : "back buffer ") + std::to_string(c.left) + " " +
                         std::to_string(c.top) + " " + std::to_string(c.width) + " x " +
                         std::to_string(c.height));
            if (toTexture)
                ASSERT_TRUE(device_->SetRenderTarget(*target));
            else
                device_->SetRenderTargetBackBuffer();
            // The blue clear resets the surface before every case.
            ASSERT_TRUE(device_->Clear(gfx::kClearTarget, 0xFF0000FF, 1.0f, 0));
            EXPECT_EQ(device_->ClearRect(c.left, c.top, c.width, c.height, 0x80FF0000), c.fits);
            std::vector<uint32_t> pixels;
            if (toTexture)
                ASSERT_TRUE(device_->ReadRenderTarget(*target, pixels));
            else
                pixels = BackBuffer();
            for (size_t i = 0; i < pixels.size(); ++i)
            {
                const uint32_t x = uint32_t(i % kWidth);
                const uint32_t y = uint32_t(i / kWidth);
                // A refused rectangle must leave every pixel blue.
                const bool inside =
                    c.fits && x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
                ASSERT_EQ(pixels[i], inside ? 0x80FF0000u : 0xFF0000FFu) << "at " << x << ", " << y;
            }
        }
    }
}

TEST_F(GlDeviceTest, DepthClearIgnoresTheDepthWriteState)
{
    auto depth = device_->CreateDepthStencil(kWidth, kHeight);
    ASSERT_NE(depth, nullptr);
    device_->SetRenderTargetBackBuffer();
    device_->SetDepthStencil(depth.get());
    ASSERT_TRUE(device_->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0));
    device_->SetRenderState(gfx::RenderState::ZEnable, 1);
    device_->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
    device_->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    // Depth 0 everywhere even with writes off: a quad at z 0.5 then fails the test.
    ASSERT_TRUE(device_->Clear(gfx::kClearZBuffer, 0, 0.0f, 0));
    // The quad covers the whole surface at z 0.5; against a depth of 0 under less-or-equal it
    // fails everywhere, so the black clear stays.
    DrawFlat({{-1, 1, 1, -1, 0.5f, 0xFFFF0000}});
    EXPECT_EQ(BackBuffer()[0], 0xFF000000u);
}

TEST_F(GlDeviceTest, ClipYPlusOneIsRowZeroAndPixelCentresAreWhole)
{
    device_->SetRenderTargetBackBuffer();
    ASSERT_TRUE(device_->Clear(gfx::kClearTarget, 0xFF000000, 1.0f, 0));
    // Depth test off, so drawing order alone decides what shows.
    device_->SetRenderState(gfx::RenderState::ZEnable, 0);
    // Upper half of clip space, and a quad from pixel coordinate -0.5 to 0.5 across: column 0 only.
    const float halfPixel = 1.0f / float(kWidth);
    // One pixel spans 2 / 64 clip units across, so halfPixel is half a pixel. The green quad runs
    // from pixel x -0.5 to 0.5 and covers only column 0, whose centre lies at 0.5; the red quad
    // covers clip y from 1 to 0.
    DrawFlat({{-1, 1, 1, 0, 0.5f, 0xFFFF0000}, {-1 - halfPixel, 1, -1 + halfPixel, -1, 0.5f, 0xFF00FF00}});
    const std::vector<uint32_t> pixels = BackBuffer();
    // Row 0 is the top, so red fills rows 0 to 15 and rows 16 to 31 stay black.
    EXPECT_EQ(pixels[0 * kWidth + 5], 0xFFFF0000u);
    EXPECT_EQ(pixels[(kHeight / 2 - 1) * kWidth + 5], 0xFFFF0000u);
    EXPECT_EQ(pixels[(kHeight / 2) * kWidth + 5], 0xFF000000u);
    EXPECT_EQ(pixels[(kHeight - 1) * kWidth + 5], 0xFF000000u);
    for (uint32_t y = 0; y < kHeight; ++y)
    {
        EXPECT_EQ(pixels[y * kWidth + 0], 0xFF00FF00u) << "row " << y;
        EXPECT_NE(pixels[y * kWidth + 1], 0xFF00FF00u) << "row " << y;
    }
}

TEST_F(GlDeviceTest, DepthRunsFromZeroToOne)
{
    auto depth = device_->CreateDepthStencil(kWidth, kHeight);
    ASSERT_NE(depth, nullptr);
    ASSERT_NO_FATAL_FAILURE(BeginDepthTested(*depth));
    // Left half: a nearer quad first hides a farther one. Right half: z below 0 lies outside the range.
    DrawFlat({{-1, 1, 0, -1, 0.2f, 0xFFFF0000},
              {-1, 1, 0, -1, 0.8f, 0xFF00FF00},
              {0, 1, 1, -1, -0.1f, 0xFF0000FF}});
    const std::vector<uint32_t> pixels = BackBuffer();
    EXPECT_EQ(pixels[10 * kWidth + 10], 0xFFFF0000u);
    EXPECT_EQ(pixels[10 * kWidth + 50], 0xFF000000u);
}

// The renderer gives quads of a bucket depths four 24-bit steps apart, the nearest scene's buckets lying
// near 0.03: such depths stay apart across the range, while equal depths still pass a less-or-equal test.
TEST_F(GlDeviceTest, DepthsFourTwentyFourBitStepsApartStayApart)
{
    auto depth = device_->CreateDepthStencil(kWidth, kHeight);
    ASSERT_NE(depth, nullptr);
    // 1 / 2^22 is four steps of 1 / 2^24.
    const float step = 1.0f / float(1 << 22);
    // Depths from near the far end down to 0.03025, among the nearest scene's buckets.
    for (const float z : {0.999f, 0.5f, 0.25f, 0.03025f})
    {
        // Every depth starts again from a cleared colour and depth surface.
        ASSERT_NO_FATAL_FAILURE(BeginDepthTested(*depth));
        // Left: the nearer first hides the one a step behind. Right: an equal depth draws over.
        DrawFlat({{-1, 1, 0, -1, z - step, 0xFFFF0000},
                  {-1, 1, 0, -1, z, 0xFF00FF00},
                  {0, 1, 1, -1, z, 0xFFFF0000},
                  {0, 1, 1, -1, z, 0xFF0000FF}});
        const std::vector<uint32_t> pixels = BackBuffer();
        EXPECT_EQ(pixels[10 * kWidth + 10], 0xFFFF0000u) << z;
        EXPECT_EQ(pixels[10 * kWidth + 50], 0xFF0000FFu) << z;
    }
}

TEST_F(GlDeviceTest, RenderTargetGetsItsOwnViewportAndReadsBack)
{
    // The true flag makes the 16 x 8 texture a render target.
    auto target = device_->CreateTexture(16, 8, gfx::Format::A8R8G8B8, true, false);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(device_->SetRenderTarget(*target));
    device_->SetDepthStencil(nullptr);
    ASSERT_TRUE(device_->Clear(gfx::kClearTarget, 0xFF000000, 1.0f, 0));
    device_->SetRenderState(gfx::RenderState::ZEnable, 0);
    // The quad covers clip y from 1 to 0, which on this 16 x 8 target is rows 0 to 3, so the
    // viewport follows the target's size, not the 64 x 32 back buffer.
    DrawFlat({{-1, 1, 1, 0, 0.5f, 0xFFFFFFFF}});
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(device_->ReadRenderTarget(*target, pixels));
    ASSERT_EQ(pixels.size(), 128u);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    // Index 3 * 16 + 15 is the last pixel of row 3, and 4 * 16 the first of row 4, just below the
    // quad.
    EXPECT_EQ(pixels[3 * 16 + 15], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[4 * 16 + 0], 0xFF000000u);
    // A texture made without the target flag cannot be drawn to.
    auto plain = device_->CreateTexture(4, 4, gfx::Format::A8R8G8B8, false, false);
    EXPECT_FALSE(device_->SetRenderTarget(*plain));
}

TEST_F(GlDeviceTest, VertexBufferDrawsItsLatestContents)
{
    device_->SetRenderTargetBackBuffer();
    device_->SetRenderState(gfx::RenderState::ZEnable, 0);
    const ClipQuad red{-1, 1, 1, -1, 0.5f, 0xFFFF0000};
    const ClipQuad green{-1, 1, 1, -1, 0.5f, 0xFF00FF00};
    // Frame after frame, each draw reads what its own lock wrote.
    for (const ClipQuad& quad : {red, green, red})
    {
        ASSERT_TRUE(device_->Clear(gfx::kClearTarget, 0xFF000000, 1.0f, 0));
        DrawFlat({quad});
        EXPECT_EQ(BackBuffer()[0], quad.colour);
    }
    // Locked without discarding, what is not rewritten stays.
    ASSERT_NE(vertices_->Lock(false), nullptr);
    // Unlock(4) keeps the four vertices of the last red quad, which are drawn again below.
    ASSERT_TRUE(vertices_->Unlock(4));
    ASSERT_TRUE(device_->Clear(gfx::kClearTarget, 0xFF000000, 1.0f, 0));
    DrawWritten(1);
    EXPECT_EQ(BackBuffer()[0], red.colour);
    // A second lock before the unlock, and an unlock without a lock, are refused.
    ASSERT_NE(vertices_->Lock(true), nullptr);
    EXPECT_EQ(vertices_->Lock(true), nullptr);
    // Unlock(0) after a lock succeeds; the next unlock has no lock left to close.
    EXPECT_TRUE(vertices_->Unlock(0));
    EXPECT_FALSE(vertices_->Unlock(0));
}

// The driver keeps what an unlock uploaded; a later fill replaces it whole, and an unlock without a lock
// uploads nothing.
TEST_F(GlDeviceTest, IndexBufferDrawsWhatItsLastFillUploaded)
{
    device_->SetRenderTargetBackBuffer();
    device_->SetRenderState(gfx::RenderState::ZEnable, 0);
    const ClipQuad red{-1, 1, 1, -1, 0.5f, 0xFFFF0000};
    const ClipQuad green{-1, 1, 1, -1, 0.5f, 0xFF00FF00};
    WriteFlat({red, green});
    // No lock was taken, so this unlock fails; the buffer keeps the setup's pattern, and the first
    // six indices still draw quad 0, red.
    EXPECT_FALSE(indices_->Unlock());
    ASSERT_TRUE(device_->Clear(gfx::kClearTarget, 0xFF000000, 1.0f, 0));
    DrawWritten(1);
    EXPECT_EQ(BackBuffer()[0], red.colour);

    uint32_t* index = indices_->Lock();
    ASSERT_NE(index, nullptr);
    for (uint32_t q = 0; q < indices_->Count() / 6; ++q)
    {
        // q ^ 1 swaps each pair of quads: quad 0 now uses vertices 4 to 7 and quad 1 uses 0 to 3,
        // so drawing the first six indices shows quad 1's green.
        const uint32_t b = (q ^ 1) * 4;
        const uint32_t six[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
        std::copy(six, six + 6, index + q * 6);
    }
    ASSERT_TRUE(indices_->Unlock());
    // The refill leaves the count at 1536.
    EXPECT_EQ(indices_->Count(), 1536u);
    ASSERT_TRUE(device_->Clear(gfx::kClearTarget, 0xFF000000, 1.0f, 0));
    DrawWritten(1);
    EXPECT_EQ(BackBuffer()[0], green.colour);
}

TEST_F(GlDeviceTest, PremultipliedBlendAddsOverWhatIsThere)
{
    device_->SetRenderTargetBackBuffer();
    ASSERT_TRUE(device_->Clear(gfx::kClearTarget, 0xFF0000FF, 1.0f, 0));
    device_->SetRenderState(gfx::RenderState::ZEnable, 0);
    device_->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    device_->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendOne);
    // With One and InvSrcAlpha the result is source plus destination times one minus source alpha.
    // Alpha 0x80 is about 0.502; the expected red of 128 implies the red arrives scaled by alpha,
    // and the blue clear keeps 1 - 0.502, about 127. The tolerances allow for rounding.
    device_->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    // Half-transparent red over blue.
    DrawFlat({{-1, 1, 1, -1, 0.5f, 0x80FF0000}});
    const uint32_t p = BackBuffer()[0];
    EXPECT_NEAR(int((p >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(int(p & 0xFF), 127, 2);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 0, 1);
}

TEST_F(GlDeviceTest, EffectFilesReportMissingAndBrokenSources)
{
    TempDir dir;
    // A path with no file reports NotFound, not CompileFailed.
    EXPECT_EQ(device_->CreateEffectFromFile((dir / "missing").string()).status, gfx::EffectStatus::NotFound);

    const std::string broken =
        dir.Write("broken",
                  "@vertex\nvoid main() { gl_Position = vec4(0); }\n@technique Bad\nvoid main() { nope; }\n")
            .string();
    // Technique Bad's GLSL does not compile; the result holds no effect and the errors name the
    // technique.
    gfx::EffectResult result = device_->CreateEffectFromFile(broken);
    EXPECT_EQ(result.status, gfx::EffectStatus::CompileFailed);
    EXPECT_EQ(result.effect, nullptr);
    EXPECT_NE(result.errors.find("Bad"), std::string::npos) << result.errors;

    const std::string unparsable = dir.Write("unparsable", "no sections at all\n").string();
    // Text with no section markers fails to parse, which is also reported as CompileFailed with
    // error text.
    result = device_->CreateEffectFromFile(unparsable);
    EXPECT_EQ(result.status, gfx::EffectStatus::CompileFailed);
    EXPECT_FALSE(result.errors.empty());
}

TEST_F(GlDeviceTest, ShippedEffectHasEveryTechniqueAndParameter)
{
    // Techniques the shipped file must define; an unknown name returns false.
    for (const char* name : {"FlatColour", "Main", "MainNoFilter", "PlainQuad", "DitheredGradient",
                             "MainTrail", "Glass", "BlurX", "Diffuse"})
    {
        EXPECT_TRUE(effect_->SetTechnique(name)) << name;
    }
    EXPECT_FALSE(effect_->SetTechnique("Missing"));
    const float v[4] = {1, 1, 1, 1};
    EXPECT_TRUE(effect_->SetVector("fogColour", v));
    EXPECT_TRUE(effect_->SetVector("textureDimensionsInv", v));
    // SetTexture accepts null for a parameter that exists.
    EXPECT_TRUE(effect_->SetTexture("diffuseTex", nullptr));
    EXPECT_FALSE(effect_->SetVector("other", v));
}

// Each object counts what it holds in the driver while it lives; the device's own back colour surface
// follows its size.
TEST_F(GlDeviceTest, DriverBytesCountWhatTheObjectsHold)
{
    // The fixture's 1024 vertices, 1536 indices and 64 x 32 back colour surface.
    const uint64_t fixture = 1024 * 48 + 1536 * 4 + kWidth * kHeight * 4;
    EXPECT_EQ(device_->DriverBytes(), fixture);
    {
        auto texture = device_->CreateTexture(8, 4, gfx::Format::A8R8G8B8, false, false);
        auto target = device_->CreateTexture(16, 2, gfx::Format::X8R8G8B8, true, false);
        auto depth = device_->CreateDepthStencil(10, 3);
        auto vertices = device_->CreateVertexBuffer(4);
        auto indices = device_->CreateIndexBuffer(6);
        ASSERT_TRUE(texture && target && depth && vertices && indices);
        // Texture, target and depth surface at 4 bytes a texel give 128 + 128 + 120, plus 192 for
        // four vertices and 24 for six indices.
        EXPECT_EQ(device_->DriverBytes(), fixture + 8 * 4 * 4 + 16 * 2 * 4 + 10 * 3 * 4 + 4 * 48 + 6 * 4);
        // Refused requests hold nothing.
        EXPECT_EQ(device_->CreateTexture(0, 4, gfx::Format::A8R8G8B8, false, false), nullptr);
        // A width of 2^20 is refused as well.
        EXPECT_EQ(device_->CreateTexture(1u << 20, 4, gfx::Format::A8R8G8B8, false, false), nullptr);
        EXPECT_EQ(device_->DriverBytes(), fixture + 8 * 4 * 4 + 16 * 2 * 4 + 10 * 3 * 4 + 4 * 48 + 6 * 4);
    }
    // Leaving the block destroys the five objects, and the count drops back by exactly what they
    // held.
    EXPECT_EQ(device_->DriverBytes(), fixture);
    gfx::PresentParams params;
    params.width = 20;
    params.height = 10;
    ASSERT_TRUE(device_->Reset(params));
    // Reset swaps the 8192-byte back colour surface for 20 * 10 * 4 = 800 bytes; the fixture's
    // buffers keep theirs.
    EXPECT_EQ(device_->DriverBytes(), fixture - kWidth * kHeight * 4 + 20 * 10 * 4);
}

TEST_F(GlDeviceTest, ResetResizesTheBackBuffer)
{
    gfx::PresentParams params;
    params.width = 20;
    params.height = 10;
    // After Reset the device clears and reads back at the new 20 x 10 size, so the last pixel is
    // index 199.
    ASSERT_TRUE(device_->Reset(params));
    device_->SetRenderTargetBackBuffer();
    ASSERT_TRUE(device_->Clear(gfx::kClearTarget, 0xFF112233, 1.0f, 0));
    std::vector<uint32_t> pixels;
    uint32_t w = 0;
    uint32_t h = 0;
    ASSERT_TRUE(device_->ReadBackBuffer(pixels, w, h));
    EXPECT_EQ(w, 20u);
    EXPECT_EQ(h, 10u);
    EXPECT_EQ(pixels.back(), 0xFF112233u);
}
} // namespace
