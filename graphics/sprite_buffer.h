#pragma once

#include "graphics/render_texture.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class qoRenderer;
class qoSpriteManager;
class SpriteSet;
struct QuadTransform;
struct RenderPrimitive;
struct SpritePiece;
struct VirtualTexturePage;

// A sprite piece as a quad before it is queued: corners (left, top), (right, top), (right, bottom),
// (left, bottom) of its page rectangle plus its offsets, through the transform (a point (u, v) goes to
// (px + u a + v c, py + u b + v d)); position z 0 and w 1; TEXCOORD0 the page-local corners; the cell
// field the piece's page, ready for qoSpriteBuffer::MapQuadToSlot once queued.
void SetPieceQuad(RenderPrimitive& quad, const SpritePiece& piece, const QuadTransform& transform);

struct SpriteBufferSlot
{
    SpriteBufferSlot* next = nullptr;
    SpriteBufferSlot* previous = nullptr;
    const uint8_t* data = nullptr; // compressed page the cell is to hold
    uint32_t size = 0;
    // -1 empty, 0 assigned and waiting to be filled, 1 filled or used this frame, then frames since + 1.
    int32_t age = -1;
    int32_t setId = -1;
    int32_t pageIndex = -1;
    uint16_t virtualX = 0;
    uint16_t virtualY = 0;
    uint8_t column = 0;
    uint8_t row = 0;
};

// A texture split into 102-pixel cells, each holding one sprite page drawn recently. Pages take the
// least recently used cell and are unpacked once per assignment. Touched only by the thread that holds
// the frame lock (quads are mapped during the scripts' draw, cells filled while batches are built).
class qoSpriteBuffer
{
public:
    static constexpr uint32_t kCellSize = 102;
    // Cells filled per row; a wider buffer's extra columns are never handed out.
    static constexpr uint32_t kMaxColumns = 20;

    // Without createTexture now (a call off the drawing thread) the texture is made by the next Update.
    qoSpriteBuffer(qoRenderer* renderer, qoSpriteManager* manager, uint32_t width, uint32_t height,
                   bool createTexture = true);
    ~qoSpriteBuffer();
    qoSpriteBuffer(const qoSpriteBuffer&) = delete;
    qoSpriteBuffer& operator=(const qoSpriteBuffer&) = delete;

    static uint32_t PageKey(uint32_t setId, uint32_t pageIndex)
    {
        return (setId & 0xFFFF) << 16 | (pageIndex & 0xFFFF);
    }

    // The cell for a page, assigning the least recently used one when the page has none. Null when every
    // cell is in use this frame or the page has no data; *key then is 0.
    SpriteBufferSlot* AcquireSlot(uint32_t pageIndex, SpriteSet* set, uint32_t* key = nullptr);
    // The quad's cell field holds the page index; on success its texture coordinates move into the
    // cell and the cell field becomes the page key. Without a cell the quad is left as it was.
    void MapQuadToSlot(RenderPrimitive& quad, SpriteSet* set);
    // Unpacks every assigned cell and uploads each row of them.
    void FillCells();
    // Once per frame before quads are mapped: applies a scale change and ages the cells.
    void Update();
    void ResetCells();
    // Every cell of that page is pointed at the record's data and filled again.
    void InvalidatePage(uint32_t pageIndex, const VirtualTexturePage& page, const SpriteSet* set);
    void SetScale(uint32_t scale);

    RenderTexture& Texture() { return texture_; }
    uint16_t TextureIndex() const { return texture_.index; }
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    uint32_t Scale() const { return scale_; }
    uint32_t Columns() const { return columns_; }
    uint32_t Rows() const { return rows_; }
    uint32_t CellCount() const { return static_cast<uint32_t>(slots_.size()); }
    const SpriteBufferSlot& Slot(uint32_t cell) const { return slots_[cell]; }
    // Least recently used first.
    std::vector<uint32_t> LruOrder() const;
    // Cells unpacked since the buffer was made (pages inflated by FillCells).
    uint64_t UnpackCount() const { return unpackCount_; }

private:
    void MoveToTail(SpriteBufferSlot* slot);

    qoRenderer* renderer_;
    qoSpriteManager* manager_;
    RenderTexture texture_;
    uint32_t width_;
    uint32_t height_;
    uint32_t scale_ = 1;
    uint32_t columns_;
    uint32_t rows_;
    std::vector<SpriteBufferSlot> slots_;
    SpriteBufferSlot* head_ = nullptr;
    SpriteBufferSlot* tail_ = nullptr;
    std::unordered_map<uint32_t, SpriteBufferSlot*> pageMap_;
    uint64_t unpackCount_ = 0;
    bool textureWanted_ = false;
};
