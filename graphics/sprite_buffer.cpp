/*
 * Caches recently drawn sprite pages in a texture laid out as a grid of 102-pixel cells, one slot
 * per cell. The slots form a doubly linked list ordered from least to most recently used, and
 * pageMap_ finds a page's slot by its key (set id in the high 16 bits, page index in the low 16).
 * Update runs once per frame to age the cells and rebuild the map. MapQuadToSlot then finds or
 * claims a cell for each queued quad and moves its texture coordinates into that cell. FillCells
 * inflates every newly claimed cell and uploads the cells one row at a time.
 */
#include "graphics/sprite_buffer.h"

#include "graphics/image.h"
#include "graphics/render_primitive.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_set.h"

#include <zlib.h>

#include <algorithm>

namespace
{
// Inflates one page into a 102 x 102 image; a damaged page shows as transparent.
void UnpackPage(const uint8_t* data, uint32_t size, qoImage& image)
{
    // length starts at the expected byte count and uncompress overwrites it with the bytes
    // written, so a stream that errors, stops short or does not fit all end in Clear.
    uLongf length = image.ByteSize();
    if (data == nullptr ||
        uncompress(reinterpret_cast<Bytef*>(image.Pixels()), &length, data, size) != Z_OK ||
        length != image.ByteSize())
    {
        image.Clear();
    }
}
} // namespace

void SetPieceQuad(RenderPrimitive& quad, const SpritePiece& piece, const QuadTransform& transform)
{
    const float us[4] = {float(piece.left), float(piece.right), float(piece.right), float(piece.left)};
    const float vs[4] = {float(piece.top), float(piece.top), float(piece.bottom), float(piece.bottom)};
    for (int i = 0; i < 4; ++i)
    {
        // Only the position adds the piece offset; the texture coordinates keep the bare page
        // corner because MapQuadToSlot adds the cell origin later. Example: left 10 and x -4 give
        // u 6 before the transform.
        const float u = us[i] + float(piece.x);
        const float v = vs[i] + float(piece.y);
        RenderVertex& vertex = quad.vertices[i];
        vertex.position[0] = transform.px + u * transform.a + v * transform.c;
        vertex.position[1] = transform.py + u * transform.b + v * transform.d;
        vertex.position[2] = 0.0f;
        vertex.position[3] = 1.0f;
        vertex.texcoord0[0] = us[i];
        vertex.texcoord0[1] = vs[i];
    }
    quad.cell = piece.page;
}

// Columns are capped at kMaxColumns and rows are not. Example: 2048 x 1024 gives min(20, 20) = 20
// columns and 10 rows, so 200 slots.
qoSpriteBuffer::qoSpriteBuffer(qoRenderer* renderer, qoSpriteManager* manager, uint32_t width,
                               uint32_t height, bool createTexture)
    : renderer_(renderer), manager_(manager), texture_(renderer, width, height, 0, false, true),
      width_(width), height_(height), columns_(std::min(width / kCellSize, kMaxColumns)),
      rows_(height / kCellSize)
{
    if (createTexture)
        texture_.Create();
    // When the texture is not made here, the next Update recreates it and empties every cell.
    textureWanted_ = !createTexture;
    if (manager_ != nullptr)
        manager_->RegisterRenderTexture(&texture_);
    slots_.resize(static_cast<size_t>(columns_) * rows_);
    for (uint32_t i = 0; i < slots_.size(); ++i)
    {
        SpriteBufferSlot& slot = slots_[i];
        slot.column = static_cast<uint8_t>(i % columns_);
        slot.row = static_cast<uint8_t>(std::min<uint32_t>(i / columns_, 255));
        // Slots are linked in index order, so fresh cells are handed out from cell 0 upward. The
        // list pointers point into slots_, which only this constructor resizes.
        slot.previous = i == 0 ? nullptr : &slots_[i - 1];
        slot.next = i + 1 == slots_.size() ? nullptr : &slots_[i + 1];
    }
    if (!slots_.empty())
    {
        head_ = &slots_.front();
        tail_ = &slots_.back();
    }
}

qoSpriteBuffer::~qoSpriteBuffer() = default;

void qoSpriteBuffer::MoveToTail(SpriteBufferSlot* slot)
{
    // The tail must return early: for any other slot, slot->next is non-null, which the unlink
    // below relies on.
    if (slot == tail_)
        return;
    if (slot->previous != nullptr)
        slot->previous->next = slot->next;
    else
        head_ = slot->next;
    slot->next->previous = slot->previous;
    slot->previous = tail_;
    slot->next = nullptr;
    tail_->next = slot;
    tail_ = slot;
}

SpriteBufferSlot* qoSpriteBuffer::AcquireSlot(uint32_t pageIndex, SpriteSet* set, uint32_t* key)
{
    if (key != nullptr)
        *key = 0;
    if (set == nullptr || head_ == nullptr)
        return nullptr;
    const uint32_t pageKey = PageKey(set->id, pageIndex);
    const auto found = pageMap_.find(pageKey);
    if (found != pageMap_.end())
    {
        SpriteBufferSlot* slot = found->second;
        // A hit keeps a waiting cell (0) waiting and marks any older filled cell as used this
        // frame (1).
        slot->age = std::clamp(slot->age, 0, 1);
        MoveToTail(slot);
        if (key != nullptr)
            *key = pageKey;
        return slot;
    }
    SpriteBufferSlot* slot = head_;
    // Cells used this frame are moved to the tail, so a head aged 0 or 1 means the least recently
    // used cell is already claimed this frame, and nothing is evicted.
    if (slot->age == 0 || slot->age == 1)
        return nullptr;
    // The head is rotated before the page is checked, so a page without data still leaves that
    // cell at the tail, with its old page and map entry intact.
    MoveToTail(slot);
    const VirtualTexturePage* page = set->GetPage(pageIndex);
    if (page == nullptr || page->data == nullptr)
        return nullptr;
    // A non-negative age means the cell held a page whose key is in the map; erasing it stops the
    // old page from resolving to this reused cell.
    if (slot->age >= 0)
        pageMap_.erase(PageKey(static_cast<uint32_t>(slot->setId), static_cast<uint32_t>(slot->pageIndex)));
    slot->age = 0;
    slot->pageIndex = static_cast<int32_t>(pageIndex);
    slot->setId = static_cast<int32_t>(set->id);
    slot->data = page->data;
    slot->size = page->size;
    slot->virtualX = static_cast<uint16_t>(set->virtualX + page->x);
    slot->virtualY = static_cast<uint16_t>(set->virtualY + page->y);
    pageMap_[pageKey] = slot;
    if (key != nullptr)
        *key = pageKey;
    return slot;
}

void qoSpriteBuffer::MapQuadToSlot(RenderPrimitive& quad, SpriteSet* set)
{
    // Pending page changes from the manager are applied before the lookup, so a cell claimed now
    // copies the current page data pointer.
    if (manager_ != nullptr && manager_->ResetPending())
        manager_->ApplyPendingChanges();
    uint32_t key = 0;
    const SpriteBufferSlot* slot = AcquireSlot(quad.cell, set, &key);
    if (slot == nullptr)
        return;
    // Cell origin plus half a texel. Example: column 3, row 2 gives u 306.5 and v 204.5, which are
    // added to the page-local corners.
    const float u = static_cast<float>(slot->column * kCellSize) + 0.5f;
    const float v = static_cast<float>(slot->row * kCellSize) + 0.5f;
    // At half size the corners move inwards so bilinear taps stay inside the cell.
    static constexpr float kInset[4][2] = {
        {0.66f, 0.66f}, {-0.33f, 0.66f}, {-0.33f, -0.33f}, {0.66f, -0.33f}};
    for (int i = 0; i < 4; ++i)
    {
        quad.vertices[i].texcoord0[0] += u;
        quad.vertices[i].texcoord0[1] += v;
        if (scale_ == 2)
        {
            quad.vertices[i].texcoord0[0] += kInset[i][0];
            quad.vertices[i].texcoord0[1] += kInset[i][1];
        }
    }
    quad.cell = key;
}

void qoSpriteBuffer::FillCells()
{
    if (manager_ == nullptr)
        return;
    // Any scale other than 1 uploads half-size cells of 51 pixels. Example: row 3 then starts at y
    // 153 instead of 306.
    const bool half = scale_ != 1;
    const uint32_t cell = half ? kCellSize / 2 : kCellSize;
    for (uint32_t row = 0; row < rows_; ++row)
    {
        const qoImage* cells[kMaxColumns] = {};
        bool any = false;
        for (uint32_t column = 0; column < columns_; ++column)
        {
            SpriteBufferSlot& slot = slots_[row * columns_ + column];
            if (slot.age != 0)
                continue;
            // Each column has its own scratch image, so all the cells of one row can stay alive
            // until a single UpdateRect uploads them. Columns without work stay null in cells.
            qoImage& full = manager_->Scratch(column);
            UnpackPage(slot.data, slot.size, full);
            ++unpackCount_;
            if (half)
            {
                qoImage& small = manager_->ScratchHalf(column);
                small.HalfSize(full);
                cells[column] = &small;
            }
            else
            {
                cells[column] = &full;
            }
            // Marks the cell as filled so the next FillCells skips it until InvalidatePage or a
            // reuse sets it back to 0.
            slot.age = 1;
            any = true;
        }
        if (any)
            texture_.UpdateRect(cell, cell, half ? row * kCellSize / 2 : row * kCellSize, columns_, cells);
    }
}

void qoSpriteBuffer::Update()
{
    if (textureWanted_)
    {
        // Recreating the texture or changing its scale discards the uploaded pixels, so every cell
        // is emptied and must be claimed again.
        textureWanted_ = false;
        texture_.Recreate();
        ResetCells();
    }
    if (texture_.ApplyScale())
        ResetCells();
    // The map is rebuilt from every cell holding a page. Filled cells age by one (a used cell goes
    // from 1 to 2), while waiting cells stay at 0 until FillCells runs.
    pageMap_.clear();
    for (SpriteBufferSlot& slot : slots_)
    {
        if (slot.age > 0)
            ++slot.age;
        if (slot.age >= 0)
            pageMap_[PageKey(static_cast<uint32_t>(slot.setId), static_cast<uint32_t>(slot.pageIndex))] =
                &slot;
    }
}

void qoSpriteBuffer::ResetCells()
{
    for (SpriteBufferSlot& slot : slots_)
    {
        // The list order is kept; only the contents are forgotten, so every cell becomes
        // evictable.
        slot.age = -1;
        slot.setId = -1;
        slot.pageIndex = -1;
    }
    pageMap_.clear();
}

void qoSpriteBuffer::InvalidatePage(uint32_t pageIndex, const VirtualTexturePage& page, const SpriteSet* set)
{
    for (SpriteBufferSlot& slot : slots_)
    {
        if (slot.setId == static_cast<int32_t>(set->id) && slot.pageIndex == static_cast<int32_t>(pageIndex))
        {
            slot.data = page.data;
            slot.size = page.size;
            // Only the data and age change: the cell keeps its place in the list and its map
            // entry, and the next FillCells inflates the new data.
            slot.age = 0;
        }
    }
}

void qoSpriteBuffer::SetScale(uint32_t scale)
{
    // The half-size fill path follows scale_ at once, while the texture applies its scale in
    // Update, which then empties the cells.
    scale_ = scale;
    texture_.SetScale(scale);
}

std::vector<uint32_t> qoSpriteBuffer::LruOrder() const
{
    std::vector<uint32_t> order;
    for (const SpriteBufferSlot* slot = head_; slot != nullptr; slot = slot->next)
        order.push_back(static_cast<uint32_t>(slot - slots_.data()));
    return order;
}
