/*
 * Implements the sprite manager. Sets live in sets_ at their id, and setNames_ maps names to ids.
 * Sprites get entries in one fixed global table, and every named set's page bounds are packed into
 * a shared space 512 wide. Buffer resets are deferred: ResetSpriteBuffers and RetirePageData only
 * raise resetPending_. ApplyPendingChanges, run from UpdateSpriteBuffers, then takes the retired
 * page data, resets every buffer's cells under buffersMutex_ and frees that data. The constructor
 * records its own thread as the drawing thread, which CreateSpriteBuffer later compares against.
 */
#include "graphics/sprite_manager.h"

#include "core/debug_stream.h"
#include "core/memory_pool.h"
#include "graphics/rect_packer.h"
#include "graphics/screenshot.h"
#include "graphics/sprite_buffer.h"

#include <algorithm>

namespace
{
// Buffers larger than this could not be made as textures anyway; the cap keeps the cell table small.
constexpr uint32_t kMaxBufferSide = 16384;
// The last coordinate inside the 512-wide packing width used by BuildVirtualSpace.
constexpr int32_t kVirtualLimit = 511;

// Only logs, never clamps: a warning line when any edge, the width or the height exceeds
// kVirtualLimit. For example, a bottom of 600 triggers it. With withRectangle the edges are
// printed as well.
void ReportIfBeyondVirtualSpace(int32_t top, int32_t left, int32_t bottom, int32_t right, bool withRectangle)
{
    const int32_t width = right - left;
    const int32_t height = bottom - top;
    if (top > kVirtualLimit || left > kVirtualLimit || bottom > kVirtualLimit || right > kVirtualLimit ||
        width > kVirtualLimit || height > kVirtualLimit)
    {
        debugStream << "FUUUUUUUUUUUUUUUUUUUUUUUUUUUCK\n";
        if (withRectangle)
            debugStream << " [ " << top << ", " << left << ", " << bottom << ", " << right << " ]\n";
    }
}
} // namespace

qoSpriteManager::qoSpriteManager(qoRenderer* renderer)
    : renderer_(renderer), drawingThread_(std::this_thread::get_id()),
      screenshots_(std::make_unique<ScreenshotSlots>(this))
{
    for (uint32_t i = 0; i < kScratchImages; ++i)
    {
        scratch_[i].Create(qoSpriteBuffer::kCellSize, qoSpriteBuffer::kCellSize);
        scratchHalf_[i].Create(qoSpriteBuffer::kCellSize / 2, qoSpriteBuffer::kCellSize / 2);
    }
    spriteTable_.assign(kMaxSprites, nullptr);
    // Entry 0 holds the error sprite and entry 1 stays empty, so RegisterSprite hands out indices
    // from 2.
    spriteCount_ = 2;

    // The error sprite: one frame of one piece on page 0 of the set "error".
    std::unique_ptr<Sprite> error = CreateSprite(1, 1);
    error->frames[0].pieceCount = 1;
    error->frames[0].firstPiece = 0;
    error->pieces[0].page = 0;

    // The error set takes id 0 but never enters setNames_, so FindSpriteSet and BuildVirtualSpace
    // do not see it.
    sets_.push_back(std::make_unique<SpriteSet>(this, 0, "error"));
    SpriteSet& set = *sets_[0];
    OpenSpriteSet(set);
    // The set is cleared before the error sprite is attached, so the sprite survives the clear.
    // AddPage then supplies page 0, which its single piece names.
    ClearSet(set);
    error->set = &set;
    error->globalIndex = 0;
    spriteTable_[0] = error.get();
    set.sprites.push_back(std::move(error));
    set.AddPage(0, 0, nullptr, 0);
}

qoSpriteManager::~qoSpriteManager()
{
    {
        std::lock_guard lock(buffersMutex_);
        buffers_.clear();
        bufferStore_.clear();
    }
    screenshots_->Build(nullptr);
    sets_.clear();
    for (uint8_t* data : retired_)
        PoolFree(data);
    // Anything still queued in retired_ is freed here because no further ApplyPendingChanges will
    // run.
    retired_.clear();
}

// Returns 1 in every case, including a refusal at kMaxSets. The new id is the set's position in
// sets_, which keeps sets_[id] lookups valid. Unloaded sets stay in sets_, so loading a name again
// makes a new id.
int qoSpriteManager::LoadSpriteSet(const std::string& name)
{
    const auto it = setNames_.find(name);
    if (it != setNames_.end() && it->second != 0)
        return 1;
    if (sets_.size() >= kMaxSets)
    {
        debugStream << "Could not open sprite set " << name << "\n";
        return 1;
    }
    const uint32_t id = static_cast<uint32_t>(sets_.size());
    sets_.push_back(std::make_unique<SpriteSet>(this, id, name));
    OpenSpriteSet(*sets_.back());
    setNames_[name] = id;
    return 1;
}

SpriteSet* qoSpriteManager::FindSpriteSet(const std::string& name) const
{
    const auto it = setNames_.find(name);
    return it == setNames_.end() ? nullptr : sets_[it->second].get();
}

// The SpriteSet object stays in sets_, so its id and pointers remain valid. A buffer reset is
// requested even for an unknown name.
void qoSpriteManager::UnloadSpriteSet(const std::string& name)
{
    const auto it = setNames_.find(name);
    if (it != setNames_.end())
    {
        ClearSet(*sets_[it->second]);
        setNames_.erase(it);
    }
    ResetSpriteBuffers();
}

// Index 0 doubles as the failure result because entry 0 is the error sprite. On failure the
// sprite's globalIndex is left untouched.
uint32_t qoSpriteManager::RegisterSprite(Sprite* sprite)
{
    uint32_t index = 0;
    if (spriteCount_ < kMaxSprites)
    {
        index = spriteCount_++;
    }
    else
    {
        // A full table reuses entries freed by emptied sets rather than refusing at once.
        for (uint32_t i = 2; i < kMaxSprites && index == 0; ++i)
            if (spriteTable_[i] == nullptr)
                index = i;
        if (index == 0)
            return 0;
    }
    spriteTable_[index] = sprite;
    sprite->globalIndex = index;
    return index;
}

void qoSpriteManager::UnregisterSprite(Sprite* sprite)
{
    // An entry is cleared only if it still points at this sprite, so a stale index cannot wipe a
    // reused entry.
    if (sprite->globalIndex < spriteTable_.size() && spriteTable_[sprite->globalIndex] == sprite)
        spriteTable_[sprite->globalIndex] = nullptr;
}

void qoSpriteManager::BuildVirtualSpace()
{
    debugStream << "Building virtual space\n";
    std::vector<SpriteSet*> sets;
    std::vector<ImageRect> rects;
    uint32_t total = 0;
    // setNames_ is a std::map, so sets are packed in name order.
    for (const auto& [name, id] : setNames_)
    {
        SpriteSet* set = sets_[id].get();
        int32_t top, left, bottom, right;
        set->GetPageBounds(top, left, bottom, right);
        // Edges are top, left, bottom, right. Page bounds with bottom 10 and right 20 give {2, 2,
        // 14, 24}, that is, width 22 and height 12.
        const ImageRect r{2, 2, bottom + 4, right + 4};
        ReportIfBeyondVirtualSpace(r.top, r.left, r.bottom, r.right, true);
        total += set->PageCount();
        sets.push_back(set);
        rects.push_back(r);
    }
    debugStream << "Total pages: " << total << "\n";
    std::vector<ImageRect> placed(rects.size());
    qoRectPacker packer;
    packer.PackRects(static_cast<uint32_t>(rects.size()), rects.data(), placed.data(), 512, 0, false);
    for (size_t i = 0; i < sets.size(); ++i)
    {
        const ImageRect& p = placed[i];
        const auto x = static_cast<uint16_t>(p.left);
        const auto y = static_cast<uint16_t>(p.top);
        // The packed left and top become both the set's origin and every sprite's virtualX and
        // virtualY.
        sets[i]->SetVirtualOrigin(x, y);
        for (const auto& sprite : sets[i]->sprites)
        {
            sprite->virtualX = x;
            sprite->virtualY = y;
            // The same placed rectangle is checked once per sprite, so an out-of-range set logs
            // once for each of its sprites.
            ReportIfBeyondVirtualSpace(p.top, p.left, p.bottom, p.right, false);
        }
    }
    debugStream << "Clearing sprite buffers\n";
    // Pages have moved, so cells cached by the buffers are stale.
    ResetSpriteBuffers();
    debugStream << "Returning\n";
    // FindSpriteSet returns null when no set named "editor" is loaded.
    screenshots_->Build(FindSpriteSet("editor"));
}

int qoSpriteManager::CreateSpriteBuffer(const std::string& name, uint32_t width, uint32_t height)
{
    // A script may create a buffer from the logic thread, which has no drawing context.
    const bool onDrawingThread = std::this_thread::get_id() == drawingThread_;
    // Each side is clamped to kMaxBufferSide. A reused name repoints buffers_, while the old
    // buffer stays in bufferStore_.
    auto buffer = std::make_unique<qoSpriteBuffer>(renderer_, this, std::min(width, kMaxBufferSide),
                                                   std::min(height, kMaxBufferSide), onDrawingThread);
    std::lock_guard lock(buffersMutex_);
    buffers_[name] = buffer.get();
    bufferStore_.push_back(std::move(buffer));
    return 1;
}

qoSpriteBuffer* qoSpriteManager::FindSpriteBuffer(const std::string& name) const
{
    std::lock_guard lock(buffersMutex_);
    const auto it = buffers_.find(name);
    return it == buffers_.end() ? nullptr : it->second;
}

void qoSpriteManager::SetSpriteBufferScale(const std::string& name, uint32_t scale)
{
    // Cells are uploaded whole or halved; any other divisor would size the texture for a layout
    // that FillCells and MapQuadToSlot do not follow.
    if (scale != 1 && scale != 2)
    {
        debugStream << "Sprite buffer scale " << unsigned(scale) << " refused for " << name << "\n";
        return;
    }
    std::lock_guard lock(buffersMutex_);
    const auto it = buffers_.find(name);
    if (it != buffers_.end())
        it->second->SetScale(scale);
}

void qoSpriteManager::UpdateSpriteBuffers()
{
    // ApplyPendingChanges locks buffersMutex_ itself, so it must run before the lock below. It
    // also empties the cells before Update ages them.
    ApplyPendingChanges();
    screenshots_->ApplyPending();
    std::lock_guard lock(buffersMutex_);
    for (const auto& buffer : bufferStore_)
        buffer->Update();
}

void qoSpriteManager::FillSpriteBuffers()
{
    std::lock_guard lock(buffersMutex_);
    for (const auto& buffer : bufferStore_)
        buffer->FillCells();
}

void qoSpriteManager::ResetSpriteBuffers()
{
    resetPending_.store(true, std::memory_order_release);
}

void qoSpriteManager::ApplyPendingChanges()
{
    // The flag is cleared atomically, so a request raised after this point survives until the next
    // call.
    if (!resetPending_.exchange(false, std::memory_order_acq_rel))
        return;
    std::vector<uint8_t*> retired;
    {
        std::lock_guard lock(retiredMutex_);
        // Data retired after this swap raises the flag again and waits for the next reset.
        retired.swap(retired_);
    }
    {
        std::lock_guard lock(buffersMutex_);
        for (const auto& buffer : bufferStore_)
            buffer->ResetCells();
    }
    // No cell refers to these any more.
    for (uint8_t* data : retired)
        PoolFree(data);
}

void qoSpriteManager::OnDeviceLost()
{
    const uint16_t count = RenderTextureCount();
    // Entry 0 is never a texture, so the loop starts at 1.
    for (uint16_t i = 1; i < count; ++i)
        renderTextures_[i]->Release();
    ResetSpriteBuffers();
}

void qoSpriteManager::OnDeviceCreated()
{
    // The reset is requested before textures are recreated, so cells filled for the lost device
    // are dropped.
    ResetSpriteBuffers();
    const uint16_t count = RenderTextureCount();
    for (uint16_t i = 1; i < count; ++i)
        renderTextures_[i]->Recreate();
}

uint16_t qoSpriteManager::RegisterRenderTexture(RenderTexture* texture)
{
    const uint16_t index = renderTextureCount_.load(std::memory_order_relaxed);
    // Returns 0 when full; entry 0 is never a registered texture.
    if (index >= kMaxRenderTextures)
        return 0;
    renderTextures_[index] = texture;
    texture->index = index;
    // The count is published only after the slot is written, so readers using acquire ordering see
    // the pointer.
    renderTextureCount_.store(static_cast<uint16_t>(index + 1), std::memory_order_release);
    return index;
}

void qoSpriteManager::SetScreenshot(const uint8_t* png, uint32_t size, uint32_t slot)
{
    screenshots_->Set(png, size, slot);
}

void qoSpriteManager::RetirePageData(uint8_t* data)
{
    // Null is ignored. Other data is freed by the next ApplyPendingChanges, after the buffers'
    // cells have been reset.
    if (data == nullptr)
        return;
    {
        std::lock_guard lock(retiredMutex_);
        retired_.push_back(data);
    }
    resetPending_.store(true, std::memory_order_release);
}

void qoSpriteManager::OnSetCleared(SpriteSet& set)
{
    screenshots_->Drop(set);
}
