#pragma once

#include "core/value_types.h"

#include <cstdint>
#include <string>

class qo_render_scene;
class qoSpriteBuffer;
class qoSpriteManager;
class Sprite;
struct SpriteSetHandle;

// Sprites drawn by name for the scripts: a sprite buffer and a named handle gathering the sprites of
// one or more sets. A plain value; copies share the handle and the buffer.
class qo_entity_sprites
{
public:
    // The manager scripts work on (g_sprite_manager, else the renderer's).
    static qoSpriteManager* DefaultManager();

    void Construct(qoSpriteManager* manager);

    void Cache(const std::string& name);
    void AddSpriteSet(const std::string& name, float unused);
    void SetBuffer(const std::string& name);
    uint32_t GetTileCount(const std::string& set) const;
    uint32_t GetSpriteCount(const std::string& set) const;
    uint32_t GetPaletteCount(const std::string& sprite) const;
    int32_t GetAnimationLength(const std::string& sprite) const;
    qo_rectangle GetSpriteRect(const std::string& sprite, uint32_t frame) const;
    std::string GetSpriteName(const std::string& set, uint32_t index) const;
    // Each releases the scene handle it is given.
    void Draw(qo_render_scene* scene, uint32_t layer, uint32_t subLayer, const std::string& name,
              uint32_t frame, uint32_t palette, float x, float y, float rotation, float scaleX, float scaleY,
              uint32_t colour) const;
    void DrawTrailSprite(qo_render_scene* scene, const std::string& name, uint32_t frame, uint32_t colour,
                         float a, float b, float k, float x, float y, float rotation, float scaleX,
                         float scaleY) const;

    // The sprite's global index, or 0 (the error sprite) with a log line when the name is missing.
    uint32_t FindSprite(const std::string& name) const;

    qoSpriteBuffer* Buffer() const { return buffer_; }
    SpriteSetHandle* Handle() const { return handle_; }

private:
    // The sprite under the name, null when missing or the object has no handle.
    Sprite* Lookup(const std::string& name) const;

    uint32_t unused_ = 0;
    qoSpriteManager* manager_ = nullptr;
    qoSpriteBuffer* buffer_ = nullptr;
    SpriteSetHandle* handle_ = nullptr;
};
