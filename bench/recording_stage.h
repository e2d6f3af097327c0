#pragma once

#include "core/memory_pool.h"
#include "graphics/render_scene.h"
#include "graphics/renderer.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_set.h"
#include "platform/gfx/recording_device.h"

#include <cstring>
#include <memory>
#include <string>

// A renderer over the recording device with a 1200 x 800 client area and its sprite manager: the world's
// drawing queues into its render scenes exactly as in the game, with no GPU and no window behind it.
struct RecordingStage
{
    RecordingStage()
    {
        RendererHost host;
        host.clientSize = [](int& w, int& h)
        {
            w = 1200;
            h = 800;
        };
        renderer = std::make_unique<qoRenderer>(nullptr, std::make_unique<gfx::RecordingDevice>(), host);
        renderer->CreateSpriteManager();
        renderer->UpdateClientSize();
    }

    qoSpriteManager& Manager() { return *renderer->SpriteManager(); }

    // An empty set with 30 pages of placeholder data: quads only name their pages, nothing unpacks them.
    SpriteSet& AddSpriteSet(const std::string& name)
    {
        Manager().LoadSpriteSet(name);
        SpriteSet* set = Manager().FindSpriteSet(name);
        for (uint8_t p = 0; p < 30; ++p)
        {
            auto* data = static_cast<uint8_t*>(PoolAlloc(4));
            std::memset(data, 0, 4);
            set->AddPage(p, 0, data, 4);
        }
        return *set;
    }

    // A sprite of `frameCount` frames, frame f drawing the one piece `pieceOf(f)`.
    template <typename PieceOf>
    Sprite* AddSprite(SpriteSet& set, const std::string& name, uint16_t frameCount, PieceOf pieceOf)
    {
        auto sprite = CreateSprite(frameCount, frameCount);
        sprite->name = name;
        for (uint16_t f = 0; f < frameCount; ++f)
        {
            sprite->frames[f].pieceCount = 1;
            sprite->frames[f].firstPiece = f;
            sprite->pieces[f] = pieceOf(f);
        }
        Sprite* record = sprite.get();
        set.AddSprite(std::move(sprite));
        return record;
    }

    // A tile sprite as the sprite builder cuts a tile sheet: 15 bodies, then the top and bottom strips
    // (centred on their edge line), then the side column with its caps.
    Sprite* AddTileSprite(SpriteSet& set, const std::string& name)
    {
        return AddSprite(set, name, 30,
                         [](uint16_t f)
                         { return SpritePiece{f, 0, 0, 96, 96, 0, int16_t(f >= 15 && f < 25 ? -48 : 0)}; });
    }

    // What every draw of a frame queued, emptied for the next.
    void ClearQueues(qo_render_scene& scene)
    {
        scene.ResetBuckets();
        renderer->Pool().Reset();
    }

    std::unique_ptr<qoRenderer> renderer;
};

inline uint32_t QueuedQuads(const qo_render_scene& scene)
{
    uint32_t count = 0;
    for (uint32_t bucket = 0; bucket < scene.BucketCount(); ++bucket)
        for (PrimitiveChunk* chunk = scene.BucketHead(bucket); chunk != nullptr; chunk = chunk->next)
            count += chunk->count;
    return count;
}

// The least any world drawing has to do: `count` one-piece quads of a tile sprite's frames queued
// straight into the main layer, laid out over a screenful around the origin.
inline void QueuePlainQuads(qo_render_scene& scene, const Sprite& tile, qoSpriteBuffer* buffer,
                            uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        scene.QueueSprite(19, 10, tile.globalIndex, i % 30, kModeMain, 0, 0xFFFFFFFF, buffer,
                          float(i % 26) * 48.0f - 600.0f, float(i / 26 % 16) * 48.0f - 384.0f, 0.0f, 0.5f,
                          0.5f);
    }
}
