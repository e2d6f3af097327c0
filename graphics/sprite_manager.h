#pragma once

#include "graphics/image.h"
#include "graphics/sprite_buffer.h"
#include "graphics/sprite_set.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class qoRenderer;
class RenderTexture;
class ScreenshotSlots;

// A group of sprites of one or more sets under their names.
struct SpriteSetHandle
{
    struct Entry
    {
        SpriteSet* set = nullptr;
        uint32_t index = 0; // global sprite index
    };
    std::map<std::string, Entry> sprites;
};

// Owner of every loaded sprite set, the global sprite table, the sprite buffers, the render-texture
// table and the screenshot slots. Sets are changed by script calls on the logic thread; buffers are
// touched only under the frame lock. Changes that the main thread must see (emptied buffers, freed
// page data, screenshots) are queued and applied by the next holder of the frame lock.
class qoSpriteManager
{
public:
    static constexpr uint32_t kMaxSets = 1024;
    static constexpr uint32_t kMaxSprites = 65536;
    static constexpr uint32_t kMaxRenderTextures = 1024;
    static constexpr uint32_t kScratchImages = 20;

    explicit qoSpriteManager(qoRenderer* renderer);
    ~qoSpriteManager();
    qoSpriteManager(const qoSpriteManager&) = delete;
    qoSpriteManager& operator=(const qoSpriteManager&) = delete;

    // Sets.
    int LoadSpriteSet(const std::string& name);
    SpriteSet* FindSpriteSet(const std::string& name) const;
    SpriteSet* GetSet(uint32_t index) const { return index < sets_.size() ? sets_[index].get() : nullptr; }
    uint32_t SetCount() const { return static_cast<uint32_t>(sets_.size()); }
    const std::map<std::string, uint32_t>& SetNames() const { return setNames_; }
    void UnloadSpriteSet(const std::string& name);

    // Global sprite table: entry 0 the error sprite, 1 empty, loaded sprites from 2 on.
    Sprite* GetSprite(uint32_t index) const
    {
        return index < spriteTable_.size() ? spriteTable_[index] : nullptr;
    }
    uint32_t SpriteTableCount() const { return spriteCount_; }
    // The sprite's new global index (also stored in it), or 0 when the table is full.
    uint32_t RegisterSprite(Sprite* sprite);
    void UnregisterSprite(Sprite* sprite);
    Sprite* ErrorSprite() const { return spriteTable_[0]; }

    SpriteSetHandle& GetSetHandle(const std::string& name) { return handles_[name]; }

    // Virtual texture space: places every set's pages in one 512 x 512 grid of cells, empties the
    // buffers and prepares the screenshot slots.
    void BuildVirtualSpace();

    // Sprite buffers.
    int CreateSpriteBuffer(const std::string& name, uint32_t width, uint32_t height);
    qoSpriteBuffer* FindSpriteBuffer(const std::string& name) const;
    void SetSpriteBufferScale(const std::string& name, uint32_t scale);
    template <typename Fn> void ForEachSpriteBuffer(Fn&& fn)
    {
        std::lock_guard lock(buffersMutex_);
        for (const auto& buffer : bufferStore_)
            fn(*buffer);
    }
    // Frame step (frame lock held): applies queued changes, then ages every buffer's cells.
    void UpdateSpriteBuffers();
    // While building batches (frame lock held).
    void FillSpriteBuffers();
    // Empties every buffer's cells; takes effect at the next frame-lock step (ApplyPendingChanges).
    void ResetSpriteBuffers();
    void OnDeviceLost();
    void OnDeviceCreated();
    // Applies a queued reset and frees retired page data; any holder of the frame lock may call it.
    void ApplyPendingChanges();
    bool ResetPending() const { return resetPending_.load(std::memory_order_acquire); }

    // Render textures: entry 0 stays empty.
    uint16_t RegisterRenderTexture(RenderTexture* texture);
    RenderTexture* GetRenderTexture(uint16_t index) const
    {
        return index < renderTextureCount_.load(std::memory_order_acquire) ? renderTextures_[index] : nullptr;
    }
    uint16_t RenderTextureCount() const { return renderTextureCount_.load(std::memory_order_acquire); }

    // Screenshots (see screenshot.h). Null bytes restore the slot's default frame. Safe from either
    // thread: the pages change at the next UpdateSpriteBuffers.
    void SetScreenshot(const uint8_t* png, uint32_t size, uint32_t slot);
    ScreenshotSlots& Screenshots() { return *screenshots_; }

    qoImage& Scratch(uint32_t column) { return scratch_[column]; }
    qoImage& ScratchHalf(uint32_t column) { return scratchHalf_[column]; }
    qoRenderer* Renderer() const { return renderer_; }

    // Called by ClearSet: page data may still be read by cells until the next reset.
    void RetirePageData(uint8_t* data);
    void OnSetCleared(SpriteSet& set);

private:
    qoRenderer* renderer_;
    std::array<qoImage, kScratchImages> scratch_;
    std::array<qoImage, kScratchImages> scratchHalf_;
    std::map<std::string, uint32_t> setNames_;
    std::vector<std::unique_ptr<SpriteSet>> sets_;
    std::vector<Sprite*> spriteTable_;
    uint32_t spriteCount_ = 0;
    std::unique_ptr<Sprite> errorSprite_;
    mutable std::mutex buffersMutex_;
    std::map<std::string, qoSpriteBuffer*> buffers_;
    // Replaced buffers stay alive: scripts' sprite objects may still point at them.
    std::vector<std::unique_ptr<qoSpriteBuffer>> bufferStore_;
    std::array<RenderTexture*, kMaxRenderTextures> renderTextures_{};
    // Written by the registering thread, read while batches are built.
    std::atomic<uint16_t> renderTextureCount_{1};
    // The thread that made the manager owns the drawing context; textures are made only there.
    std::thread::id drawingThread_;
    std::map<std::string, SpriteSetHandle> handles_;
    std::unique_ptr<ScreenshotSlots> screenshots_;

    std::atomic<bool> resetPending_{false};
    std::mutex retiredMutex_;
    std::vector<uint8_t*> retired_;
};
