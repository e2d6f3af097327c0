/*
 * Tests qoSpriteBuffer, a texture split into 102-pixel cells that holds decompressed sprite pages
 * on demand, on a real OpenGL device. Each frame calls UpdateSpriteBuffers first. MapQuadToSlot is
 * then called for each drawn quad: it picks a cell in least-recently-used order and rewrites the
 * quad's texture coordinates and cell. FillSpriteBuffers runs last and unpacks and uploads the
 * pages. Results are read back from the texture. The tests also cover grid sizing, scale 1 and 2,
 * device loss, creating a buffer on another thread, unloading a set, and SetPieceQuad's corner
 * maths.
 */
#include "graphics/sprite_buffer.h"

#include "core/memory_pool.h"
#include "graphics/image.h"
#include "graphics/render_primitive.h"
#include "graphics/renderer.h"
#include "graphics/sprite_manager.h"
#include "platform/gfx/gl_device.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <thread>
#include <vector>

namespace
{
using Words = std::vector<uint32_t>;

// Runs the callable with stderr captured and returns the text, for exact log comparisons.
std::string CapturedLog(const std::function<void()>& run)
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// A page whose every texel says which page and where it is.
Words PagePixels(uint32_t page)
{
    Words pixels(102 * 102);
    for (uint32_t y = 0; y < 102; ++y)
        for (uint32_t x = 0; x < 102; ++x)
            pixels[y * 102 + x] = 0xFF000000u | (page & 0xFF) << 16 | (y * 2) << 8 | (x * 2);
    return pixels;
}

void AddPage(SpriteSet& set, uint32_t page)
{
    const Words pixels = PagePixels(page);
    // The buffer is sized with compressBound, and compress lowers size to the real length, which
    // is what the set records. Page p goes at column p % 16, row p / 16.
    uLongf size = compressBound(pixels.size() * 4);
    auto* data = static_cast<uint8_t*>(PoolAlloc(size));
    ASSERT_EQ(compress(data, &size, reinterpret_cast<const Bytef*>(pixels.data()), pixels.size() * 4), Z_OK);
    set.AddPage(uint8_t(page % 16), uint8_t(page / 16), data, uint32_t(size));
}

// The block of a texture read back.
Words Block(const Words& texels, uint32_t textureWidth, uint32_t left, uint32_t top, uint32_t size)
{
    Words block;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            block.push_back(texels[(top + y) * textureWidth + left + x]);
    return block;
}

// Builds the expected half-scale page with the same qoImage::HalfSize, from 102 down to 51 texels.
Words Halved(const Words& page)
{
    qoImage full, half;
    full.Create(102, 102);
    std::copy(page.begin(), page.end(), full.Pixels());
    half.Create(51, 51);
    half.HalfSize(full);
    return Words(half.Pixels(), half.Pixels() + 51 * 51);
}

// The cell holding a page, or -1.
int CellOf(const qoSpriteBuffer& buffer, uint32_t page)
{
    for (uint32_t i = 0; i < buffer.CellCount(); ++i)
        if (buffer.Slot(i).pageIndex == int32_t(page))
            return int(i);
    return -1;
}

// The texture coordinates span 10..60 by 20..90 inside the page. The cell field carries the page
// index in, which MapQuadToSlot replaces when it finds a cell.
RenderPrimitive QuadOnPage(uint32_t page)
{
    RenderPrimitive quad{};
    quad.Init();
    const float corners[4][2] = {{10, 20}, {60, 20}, {60, 90}, {10, 90}};
    for (int i = 0; i < 4; ++i)
    {
        quad.vertices[i].texcoord0[0] = corners[i][0];
        quad.vertices[i].texcoord0[1] = corners[i][1];
    }
    quad.cell = page;
    return quad;
}

// A real OpenGL device (EGL surfaceless on llvmpipe) under a renderer that only lends it to textures.
class SpriteBufferTest : public testing::Test
{
protected:
    // Order matters: context, then device, renderer and manager (its startup log is captured),
    // then set 3 with 120 compressed pages.
    void SetUp() override
    {
        context_ = gfx::CreateEglSurfacelessContext();
        ASSERT_NE(context_, nullptr) << "no EGL surfaceless context";
        auto device = gfx::CreateGlDevice(*context_);
        ASSERT_TRUE(device->Initialise());
        gfx::PresentParams params;
        params.width = 64;
        params.height = 64;
        ASSERT_TRUE(device->CreateDevice(params));
        renderer_ = std::make_unique<qoRenderer>(nullptr, std::move(device), RendererHost{});
        CapturedLog([&] { manager_ = std::make_unique<qoSpriteManager>(renderer_.get()); });
        set_ = std::make_unique<SpriteSet>(manager_.get(), 3, "pages");
        for (uint32_t p = 0; p < 120; ++p)
            AddPage(*set_, p);
    }
    // Destroyed in reverse, so pages and textures are released while the renderer and GL context
    // still exist.
    void TearDown() override
    {
        set_.reset();
        manager_.reset();
        renderer_.reset();
        context_.reset();
    }

    qoSpriteBuffer& NewBuffer(uint32_t width, uint32_t height)
    {
        manager_->CreateSpriteBuffer("b", width, height);
        return *manager_->FindSpriteBuffer("b");
    }
    Words ReadTexture(qoSpriteBuffer& buffer)
    {
        Words texels;
        EXPECT_TRUE(buffer.Texture().Texture()->ReadBack(texels));
        return texels;
    }
    // One frame as the renderer runs it: update, map the drawn pages, fill.
    void Frame(qoSpriteBuffer& buffer, const std::vector<uint32_t>& pages)
    {
        manager_->UpdateSpriteBuffers();
        for (uint32_t page : pages)
        {
            RenderPrimitive quad = QuadOnPage(page);
            buffer.MapQuadToSlot(quad, set_.get());
        }
        manager_->FillSpriteBuffers();
    }

    std::unique_ptr<gfx::GlContext> context_;
    std::unique_ptr<qoRenderer> renderer_;
    std::unique_ptr<qoSpriteManager> manager_;
    std::unique_ptr<SpriteSet> set_;
};

struct GridCase
{
    uint32_t width, height, columns, rows;
};

TEST_F(SpriteBufferTest, CellGridFollowsTheSize)
{
    const GridCase cases[] = {
        {1024, 1024, 10, 10}, {2100, 204, 20, 2}, {2400, 102, 20, 1}, {101, 500, 0, 4}, {102, 102, 1, 1}};
    for (const GridCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        qoSpriteBuffer& buffer = NewBuffer(c.width, c.height);
        EXPECT_EQ(buffer.Columns(), c.columns);
        EXPECT_EQ(buffer.Rows(), c.rows);
        ASSERT_EQ(buffer.CellCount(), c.columns * c.rows);
        for (uint32_t i = 0; i < buffer.CellCount(); ++i)
        {
            EXPECT_EQ(buffer.Slot(i).column, i % c.columns);
            EXPECT_EQ(buffer.Slot(i).row, i / c.columns);
            EXPECT_EQ(buffer.Slot(i).age, -1);
        }
        std::vector<uint32_t> order(buffer.CellCount());
        for (uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        EXPECT_EQ(buffer.LruOrder(), order);
        // The buffer's texture is registered with the manager under a nonzero index.
        EXPECT_NE(buffer.TextureIndex(), 0);
        EXPECT_EQ(manager_->GetRenderTexture(buffer.TextureIndex()), &buffer.Texture());
    }
}

TEST_F(SpriteBufferTest, CellsAreReusedLeastRecentlyUsedFirst)
{
    // 306 x 102 gives three cells in one row.
    qoSpriteBuffer& buffer = NewBuffer(306, 102); // 3 cells
    Frame(buffer, {0, 1, 2});
    EXPECT_EQ(buffer.LruOrder(), (std::vector<uint32_t>{0, 1, 2}));
    // Frame 2 draws page 0 again: it moves to the back.
    Frame(buffer, {0});
    EXPECT_EQ(buffer.LruOrder(), (std::vector<uint32_t>{1, 2, 0}));
    // Frame 3: a new page takes cell 1, the least recently used.
    Frame(buffer, {5});
    EXPECT_EQ(buffer.Slot(1).pageIndex, 5);
    EXPECT_EQ(buffer.Slot(1).setId, 3);
    EXPECT_EQ(buffer.LruOrder(), (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_EQ(buffer.Slot(0).pageIndex, 0);
    EXPECT_EQ(buffer.Slot(2).pageIndex, 2);
}

TEST_F(SpriteBufferTest, OneMorePageThanCellsWaitsForTheNextFrame)
{
    qoSpriteBuffer& buffer = NewBuffer(1020, 1020); // 100 cells
    manager_->UpdateSpriteBuffers();
    for (uint32_t p = 0; p < 100; ++p)
    {
        RenderPrimitive quad = QuadOnPage(p);
        buffer.MapQuadToSlot(quad, set_.get());
        // Each of the first 100 pages gets a cell, so the quad's cell no longer holds the raw page
        // index.
        EXPECT_NE(quad.cell, p) << p;
    }
    RenderPrimitive late = QuadOnPage(100);
    const RenderPrimitive before = late;
    buffer.MapQuadToSlot(late, set_.get());
    // With every cell used this frame, page 100 gets none, and its quad keeps its raw cell and
    // texture coordinates.
    EXPECT_EQ(late.cell, 100u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(late.vertices[i].texcoord0[0], before.vertices[i].texcoord0[0]);
    manager_->FillSpriteBuffers();

    // Next frame only pages 1..99 are drawn first; page 100 then takes page 0's cell.
    manager_->UpdateSpriteBuffers();
    for (uint32_t p = 1; p < 100; ++p)
    {
        RenderPrimitive quad = QuadOnPage(p);
        buffer.MapQuadToSlot(quad, set_.get());
    }
    late = QuadOnPage(100);
    buffer.MapQuadToSlot(late, set_.get());
    // Cell 0, still holding page 0, was not touched this frame and so is at the front of the LRU
    // order; page 100 takes it.
    EXPECT_EQ(late.cell, qoSpriteBuffer::PageKey(3, 100));
    EXPECT_EQ(buffer.Slot(0).pageIndex, 100);
}

TEST_F(SpriteBufferTest, TextureCoordinatesMoveIntoTheCell)
{
    struct Case
    {
        uint32_t scale;
        uint32_t textureWidth;
        float inset[4][2];
        const char* log;
    };
    // Only 1 and 2 fit the cell layout; any other value is refused and the buffer keeps scale 1.
    const Case cases[] = {
        {1, 306, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, ""},
        {2, 153, {{0.66f, 0.66f}, {-0.33f, 0.66f}, {-0.33f, -0.33f}, {0.66f, -0.33f}}, ""},
        {0, 306, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, "Sprite buffer scale 0 refused for b\n"},
        {3, 306, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, "Sprite buffer scale 3 refused for b\n"},
        {4294967295u,
         306,
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
         "Sprite buffer scale 4294967295 refused for b\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        qoSpriteBuffer& buffer = NewBuffer(306, 306);
        EXPECT_EQ(CapturedLog([&] { manager_->SetSpriteBufferScale("b", c.scale); }), c.log);
        manager_->UpdateSpriteBuffers();
        // At scale 2 the texture is 153 wide; a refused scale logs this exact line and leaves the
        // width at 306.
        EXPECT_EQ(buffer.Texture().TextureWidth(), c.textureWidth);
        // Fill cells 0..4 so the next page lands in cell 5: column 2, row 1.
        for (uint32_t p = 0; p < 5; ++p)
        {
            RenderPrimitive quad = QuadOnPage(p);
            buffer.MapQuadToSlot(quad, set_.get());
        }
        RenderPrimitive quad = QuadOnPage(7);
        const RenderPrimitive before = quad;
        buffer.MapQuadToSlot(quad, set_.get());
        // Cell 5 in a 3-column grid is column 2, row 1, which moves the coordinates by 204.5 and
        // 102.5. At scale 2 the low edges also move in by 0.66 and the high edges by 0.33.
        EXPECT_EQ(quad.cell, qoSpriteBuffer::PageKey(3, 7));
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(quad.vertices[i].texcoord0[0],
                            before.vertices[i].texcoord0[0] + 204.5f + c.inset[i][0]);
            EXPECT_FLOAT_EQ(quad.vertices[i].texcoord0[1],
                            before.vertices[i].texcoord0[1] + 102.5f + c.inset[i][1]);
        }
    }
}

TEST_F(SpriteBufferTest, FilledCellsHoldThePagePixels)
{
    qoSpriteBuffer& buffer = NewBuffer(306, 204);
    // 306 x 204 gives 3 x 2 cells. The four pages take cells 0..3 in the order drawn, with cell k
    // at column k % 3, row k / 3, and each cell's age is 1 after one frame.
    Frame(buffer, {4, 9, 11, 0});
    const Words texels = ReadTexture(buffer);
    ASSERT_EQ(texels.size(), 306u * 204u);
    const uint32_t pages[4] = {4, 9, 11, 0};
    for (uint32_t cell = 0; cell < 4; ++cell)
    {
        SCOPED_TRACE(cell);
        EXPECT_EQ(buffer.Slot(cell).age, 1);
        EXPECT_EQ(Block(texels, 306, (cell % 3) * 102, (cell / 3) * 102, 102), PagePixels(pages[cell]));
    }
}

TEST_F(SpriteBufferTest, HalfScaleUploadsHalvedPages)
{
    qoSpriteBuffer& buffer = NewBuffer(306, 204);
    manager_->SetSpriteBufferScale("b", 2);
    Frame(buffer, {4, 9, 11, 0});
    EXPECT_EQ(buffer.Texture().TextureWidth(), 153u);
    const Words texels = ReadTexture(buffer);
    ASSERT_EQ(texels.size(), 153u * 102u);
    const uint32_t pages[4] = {4, 9, 11, 0};
    for (uint32_t cell = 0; cell < 4; ++cell)
    {
        SCOPED_TRACE(cell);
        // At scale 2 each cell is 51 texels wide and holds the halved page.
        EXPECT_EQ(Block(texels, 153, (cell % 3) * 51, (cell / 3) * 51, 51), Halved(PagePixels(pages[cell])));
    }
}

TEST_F(SpriteBufferTest, PagesDrawnEveryFrameAreUnpackedOnce)
{
    qoSpriteBuffer& buffer = NewBuffer(306, 102);
    // Pages drawn in every frame stay in their cells: five frames give two unpacks, and only the
    // new page 3 adds a third.
    for (int frame = 0; frame < 5; ++frame)
        Frame(buffer, {1, 2});
    EXPECT_EQ(buffer.UnpackCount(), 2u);
    EXPECT_EQ(buffer.Slot(0).age, 1);
    Frame(buffer, {3});
    EXPECT_EQ(buffer.UnpackCount(), 3u);
}

TEST_F(SpriteBufferTest, ScaleChangeRecreatesTheTextureAndRefillsEveryPage)
{
    qoSpriteBuffer& buffer = NewBuffer(306, 102);
    Frame(buffer, {1, 2});
    const gfx::Texture* first = buffer.Texture().Texture();

    // Setting the scale it already has keeps the same texture object and unpacks nothing again.
    manager_->SetSpriteBufferScale("b", 1);
    Frame(buffer, {1, 2});
    EXPECT_EQ(buffer.Texture().Texture(), first);
    EXPECT_EQ(buffer.UnpackCount(), 2u);

    manager_->SetSpriteBufferScale("b", 2);
    // The switch to scale 2 unpacks both pages again (count 4). A scale request for an unknown
    // name has no visible effect.
    manager_->SetSpriteBufferScale("unknown", 2);
    Frame(buffer, {1, 2});
    EXPECT_EQ(buffer.Texture().TextureWidth(), 153u);
    EXPECT_EQ(buffer.UnpackCount(), 4u);
    // A refused value leaves the scale, the texture and the filled cells as they were.
    CapturedLog([&] { manager_->SetSpriteBufferScale("b", 3); });
    Frame(buffer, {1, 2});
    EXPECT_EQ(buffer.Scale(), 2u);
    EXPECT_EQ(buffer.Texture().TextureWidth(), 153u);
    EXPECT_EQ(buffer.UnpackCount(), 4u);
    const Words texels = ReadTexture(buffer);
    for (uint32_t page : {1u, 2u})
    {
        const int cell = CellOf(buffer, page);
        ASSERT_GE(cell, 0);
        EXPECT_EQ(Block(texels, 153, uint32_t(cell) * 51, 0, 51), Halved(PagePixels(page)));
    }
}

// Device loss drops the texture and recreating the device builds a new one. The cells are emptied
// too, so page 2 is unpacked again and page 1 is no longer in any cell.
TEST_F(SpriteBufferTest, DeviceEventsRecreateTexturesAndEmptyCells)
{
    qoSpriteBuffer& buffer = NewBuffer(306, 102);
    Frame(buffer, {1, 2});
    manager_->OnDeviceLost();
    EXPECT_EQ(buffer.Texture().Texture(), nullptr);
    manager_->OnDeviceCreated();
    ASSERT_NE(buffer.Texture().Texture(), nullptr);
    Frame(buffer, {2});
    // Cells were emptied, so page 2 is unpacked again and page 1 is gone.
    EXPECT_EQ(CellOf(buffer, 1), -1);
    const int cell = CellOf(buffer, 2);
    ASSERT_GE(cell, 0);
    EXPECT_EQ(buffer.UnpackCount(), 3u);
    EXPECT_EQ(Block(ReadTexture(buffer), 306, uint32_t(cell) * 102, 0, 102), PagePixels(2));
}

TEST_F(SpriteBufferTest, BufferMadeOffTheDrawingThreadGetsItsTextureAtTheNextUpdate)
{
    // A buffer created on another thread has no texture until UpdateSpriteBuffers runs inside
    // Frame. 204 x 102 gives two cells.
    std::thread logic([&] { manager_->CreateSpriteBuffer("late", 204, 102); });
    logic.join();
    qoSpriteBuffer& buffer = *manager_->FindSpriteBuffer("late");
    EXPECT_EQ(buffer.Texture().Texture(), nullptr);
    Frame(buffer, {6});
    ASSERT_NE(buffer.Texture().Texture(), nullptr);
    EXPECT_EQ(Block(ReadTexture(buffer), 204, 0, 0, 102), PagePixels(6));
}

TEST_F(SpriteBufferTest, PagesWithoutDataTakeNoCell)
{
    qoSpriteBuffer& buffer = NewBuffer(306, 102);
    // A page with no data and a page index past the set's count both leave the quad's cell as the
    // raw index.
    set_->AddPage(0, 0, nullptr, 0);
    manager_->UpdateSpriteBuffers();
    RenderPrimitive quad = QuadOnPage(set_->PageCount() - 1);
    buffer.MapQuadToSlot(quad, set_.get());
    EXPECT_EQ(quad.cell, set_->PageCount() - 1);
    RenderPrimitive beyond = QuadOnPage(5000);
    buffer.MapQuadToSlot(beyond, set_.get());
    EXPECT_EQ(beyond.cell, 5000u);
}

TEST_F(SpriteBufferTest, UnloadingASetEmptiesCellsBeforeItsPagesAreFreed)
{
    qoSpriteBuffer& buffer = NewBuffer(306, 102);
    Frame(buffer, {1, 2});
    // ClearSet only marks a reset as pending; the cells still refer to the set's pages at this
    // point.
    ClearSet(*set_);
    EXPECT_TRUE(manager_->ResetPending());
    // The next holder of the frame lock empties the cells; only then is the data given back.
    RenderPrimitive quad = QuadOnPage(1);
    buffer.MapQuadToSlot(quad, set_.get());
    EXPECT_FALSE(manager_->ResetPending());
    EXPECT_EQ(buffer.Slot(0).age, -1);
    EXPECT_EQ(buffer.Slot(1).age, -1);
}
} // namespace

namespace
{
TEST(PieceQuad, CornersAreThePageRectanglePlusSignedOffsetsThroughTheTransform)
{
    // The transform maps x to px + a * x and y to py + d * y. x: 2 * (20 - 30) + 100 = 80 and 2 *
    // (100 - 30) + 100 = 240. y: 0.5 * (10 - 5) + 200 = 202.5 and 0.5 * (60 - 5) + 200 = 227.5.
    // The texture coordinates are the page rectangle's corners, w is 1, and the cell is the
    // piece's page.
    const SpritePiece piece{7, 10, 20, 60, 100, -30, -5}; // page, top, left, bottom, right, x, y
    QuadTransform t;
    t.px = 100;
    t.py = 200;
    t.a = 2; // x scaled by 2
    t.d = 0.5f;
    RenderPrimitive quad{};
    quad.Init();
    SetPieceQuad(quad, piece, t);
    // Local corners: x from 20 - 30 to 100 - 30, y from 10 - 5 to 60 - 5.
    const float expected[4][4] = {
        {80, 202.5f, 20, 10}, {240, 202.5f, 100, 10}, {240, 227.5f, 100, 60}, {80, 227.5f, 20, 60}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(quad.vertices[i].position[0], expected[i][0]);
        EXPECT_FLOAT_EQ(quad.vertices[i].position[1], expected[i][1]);
        EXPECT_EQ(quad.vertices[i].position[3], 1.0f);
        EXPECT_EQ(quad.vertices[i].texcoord0[0], expected[i][2]);
        EXPECT_EQ(quad.vertices[i].texcoord0[1], expected[i][3]);
    }
    EXPECT_EQ(quad.cell, 7u);
}
} // namespace
