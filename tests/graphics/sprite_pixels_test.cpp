// Sprite pieces drawn for real through the renderer on llvmpipe (EGL surfaceless): page texels unpacked
// into a sprite-buffer cell come out on the back buffer.

#include "core/memory_pool.h"
#include "graphics/render_scene.h"
#include "graphics/renderer.h"
#include "graphics/sprite_buffer.h"
#include "graphics/sprite_manager.h"
#include "platform/gfx/gl_device.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Opaque, and every texel of a page different from its neighbours.
uint32_t PageTexel(uint32_t page, uint32_t x, uint32_t y)
{
    return 0xFF000000u | (page * 40 & 0xFF) << 16 | (y * 2 + 1) << 8 | (x * 2 + 1);
}

void AddPage(SpriteSet& set, uint32_t page)
{
    std::vector<uint32_t> pixels(102 * 102);
    for (uint32_t y = 0; y < 102; ++y)
        for (uint32_t x = 0; x < 102; ++x)
            pixels[y * 102 + x] = PageTexel(page, x, y);
    uLongf size = compressBound(pixels.size() * 4);
    auto* data = static_cast<uint8_t*>(PoolAlloc(size));
    ASSERT_EQ(compress(data, &size, reinterpret_cast<const Bytef*>(pixels.data()), pixels.size() * 4), Z_OK);
    set.AddPage(uint8_t(page), 0, data, uint32_t(size));
}

class SpritePixels : public testing::Test
{
protected:
    void SetUp() override
    {
        context_ = gfx::CreateEglSurfacelessContext();
        ASSERT_NE(context_, nullptr);
        RendererHost host;
        host.clientSize = [](int& w, int& h)
        {
            w = 320;
            h = 180;
        };
        host.messageBox = [this](const std::string& text, const std::string& caption)
        { messages_.push_back(caption + ": " + text); };
        renderer_ = std::make_unique<qoRenderer>(nullptr, gfx::CreateGlDevice(*context_), host);
        testing::internal::CaptureStderr();
        renderer_->CreateSpriteManager();
        testing::internal::GetCapturedStderr();
        renderer_->UpdateClientSize();
        ASSERT_TRUE(renderer_->DeviceReady()) << (messages_.empty() ? "" : messages_[0]);
        manager_ = renderer_->SpriteManager();
        manager_->CreateSpriteBuffer("sprites", 306, 102);
        buffer_ = manager_->FindSpriteBuffer("sprites");
        set_ = std::make_unique<SpriteSet>(manager_, 40, "pages");
        for (uint32_t p = 0; p < 3; ++p)
            AddPage(*set_, p);
        scene_ = new qo_render_scene(renderer_.get(), manager_, 1, 1);
        renderer_->AddScene(scene_);
        scene_->Release();
    }
    void TearDown() override
    {
        set_.reset();
        renderer_.reset();
        context_.reset();
    }

    // Queues a piece at world (x, y) with nearest filtering and maps it into the buffer.
    void QueuePiece(const SpritePiece& piece, float x, float y)
    {
        RenderPrimitive quad;
        quad.Init();
        QuadTransform at;
        at.px = x;
        at.py = y;
        SetPieceQuad(quad, piece, at);
        quad.SetColour(0xFFFFFFFF, MakeKey(buffer_->TextureIndex(), kModeMainNoFilter, 0), kDefaultFogWord);
        RenderPrimitive* queued = scene_->QueuePrimitive(quad, 0, 0);
        ASSERT_NE(queued, nullptr);
        buffer_->MapQuadToSlot(*queued, set_.get());
    }

    void Frame()
    {
        manager_->UpdateSpriteBuffers();
        queue_();
        renderer_->BuildBatches();
        renderer_->ResetQueues();
        renderer_->RenderFrame();
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(renderer_->Device().ReadBackBuffer(pixels_, w, h));
        ASSERT_EQ(w, 320u);
    }

    uint32_t At(int x, int y) const { return pixels_[size_t(y) * 320 + size_t(x)]; }

    ScopedWorkingDir cwd_{std::string(RAVELWICK_SOURCE_DIR) + "/game"};
    std::vector<std::string> messages_;
    std::unique_ptr<gfx::GlContext> context_;
    std::unique_ptr<qoRenderer> renderer_;
    qoSpriteManager* manager_ = nullptr;
    qoSpriteBuffer* buffer_ = nullptr;
    std::unique_ptr<SpriteSet> set_;
    qo_render_scene* scene_ = nullptr;
    std::function<void()> queue_;
    std::vector<uint32_t> pixels_;
};

// World (x, y) is the centre of window pixel (x + 160, y + 90) in a 320 x 180 client. With nearest
// filtering, piece column i then samples the centre of texel (rectangle left + i) of its 102 x 102 cell.
// Rows are drawn into the upside-down view texture, where the fill rule takes the other edge: row j
// samples texel (top + j + d) with d the same for every row, 0 or 1.
int RowShift(uint32_t pixel, uint32_t wantedRow)
{
    return int((((pixel >> 8) & 0xFF) - 1) / 2) - int(wantedRow);
}
TEST_F(SpritePixels, PieceShowsItsPageTexelsWhereItIsPlaced)
{
    const SpritePiece piece{1, 10, 20, 30, 60, -20, -10}; // page 1, rows 10..29, columns 20..59
    queue_ = [&] { QueuePiece(piece, -100, -50); };
    Frame();
    // The piece covers window columns 60 .. 99 and rows 40 .. 59.
    const int d = RowShift(At(60, 40), 10);
    ASSERT_TRUE(d == 0 || d == 1) << d;
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(At(60 + i, 40 + j), PageTexel(1, 20 + i, 10 + j + d)) << i << "," << j;
    const uint32_t clear = 0xFF000000u;
    EXPECT_EQ(At(59, 45), clear);
    EXPECT_EQ(At(100, 45), clear);
    EXPECT_EQ(At(70, 39), clear);
    EXPECT_EQ(At(70, 60), clear);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SpritePixels, TwoPagesInTwoCellsKeepTheirOwnTexels)
{
    const SpritePiece left{0, 0, 0, 8, 8, 0, 0};
    const SpritePiece right{2, 0, 0, 8, 8, 0, 0};
    queue_ = [&]
    {
        QueuePiece(left, -10, 0);
        QueuePiece(right, 10, 0);
    };
    Frame();
    // Again next frame: the cells are kept, nothing is unpacked again.
    const uint64_t unpacked = buffer_->UnpackCount();
    Frame();
    EXPECT_EQ(buffer_->UnpackCount(), unpacked);
    const int d = RowShift(At(150, 90), 0);
    ASSERT_TRUE(d == 0 || d == 1) << d;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(At(150 + i, 90 + j), PageTexel(0, i, j + d)) << i << "," << j;
            EXPECT_EQ(At(170 + i, 90 + j), PageTexel(2, i, j + d)) << i << "," << j;
        }
}
} // namespace
