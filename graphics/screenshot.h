#pragma once

#include "graphics/sprite_set.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class qoSpriteManager;

// Level screenshots drawn as sprites: slot n replaces the 8 pages of frame n of the sprite
// "dummy_icon" in the set "editor" with tiles cut from a PNG picture.
class ScreenshotSlots
{
public:
    static constexpr uint32_t kSlots = 16;
    static constexpr uint32_t kTiles = 8;
    // Where a piece's offset points into the screenshot picture.
    static constexpr int32_t kOffsetX = 192;
    static constexpr int32_t kOffsetY = 92;

    explicit ScreenshotSlots(qoSpriteManager* manager) : manager_(manager) {}
    ~ScreenshotSlots();

    // Takes the pieces and pages of "dummy_icon" from the set (or drops every slot when null).
    void Build(SpriteSet* editor);
    void Drop(const SpriteSet& set);
    uint32_t SlotCount() const;

    // Decodes and packs on the calling thread; the pages change in ApplyPending.
    void Set(const uint8_t* png, uint32_t size, uint32_t slot);
    // Frame lock held: swaps the queued tiles into the pages and refills their cells.
    void ApplyPending();

private:
    struct Slot
    {
        std::array<uint32_t, kTiles> pages{};
        std::array<SpritePiece, kTiles> pieces{};
        std::array<VirtualTexturePage, kTiles> saved{};
    };
    struct Change
    {
        uint32_t slot = 0;
        bool restore = true;
        std::array<uint8_t*, kTiles> data{};
        std::array<uint32_t, kTiles> sizes{};
    };
    static void FreeChange(Change& change);

    qoSpriteManager* manager_;
    mutable std::mutex mutex_;
    SpriteSet* editor_ = nullptr;
    std::vector<Slot> slots_;
    std::vector<Change> pending_;
};

// Reads the screenshot block of a level file into slot n (or restores the slot with a message).
void LoadScreenshotFile(qoSpriteManager& manager, const std::string& path, uint32_t slot);
