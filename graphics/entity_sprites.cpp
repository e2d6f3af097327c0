/*
 * Resolves sprites by name for scripts and queues them into a render scene. Construct stores a
 * sprite manager; Cache binds the object to a named handle held by that manager, and AddSpriteSet
 * fills the handle with each sprite of a set under its name. Name lookups (Lookup, FindSprite) and
 * so the draw calls only find sprites after Cache and AddSpriteSet. SetBuffer picks the sprite
 * buffer that Draw needs. Set-level queries go straight to the manager by set name and need no
 * handle.
 */
#include "graphics/entity_sprites.h"

#include "core/debug_stream.h"
#include "graphics/render_primitive.h"
#include "graphics/render_scene.h"
#include "graphics/renderer.h"
#include "graphics/sprite_manager.h"
#include "script/engine_globals.h"

namespace
{
void SetNotFound(const std::string& name)
{
    debugStream << "Sprite set \"" << name << "\" not found.\n";
}

void ReleaseScene(qo_render_scene* scene)
{
    if (scene != nullptr)
        scene->Release();
}
} // namespace

// Null only when there is neither a global sprite manager nor a renderer. Every method below that
// uses the manager checks it for null first.
qoSpriteManager* qo_entity_sprites::DefaultManager()
{
    if (g_sprite_manager != nullptr)
        return g_sprite_manager;
    return g_renderer != nullptr ? g_renderer->SpriteManager() : nullptr;
}

// Runs on freshly placed memory, so every field is set here. Handle and buffer stay null until
// Cache and SetBuffer.
void qo_entity_sprites::Construct(qoSpriteManager* manager)
{
    unused_ = 0;
    manager_ = manager;
    buffer_ = nullptr;
    handle_ = nullptr;
}

void qo_entity_sprites::Cache(const std::string& name)
{
    // The handle belongs to the manager and is held by address, not owned. With no manager, an
    // earlier handle is kept.
    if (manager_ != nullptr)
        handle_ = &manager_->GetSetHandle(name);
}

// The float argument is ignored.
void qo_entity_sprites::AddSpriteSet(const std::string& name, float)
{
    SpriteSet* set = manager_ != nullptr ? manager_->FindSpriteSet(name) : nullptr;
    if (set == nullptr)
    {
        SetNotFound(name);
        return;
    }
    // Without cache there is no handle to fill.
    if (handle_ == nullptr)
        return;
    // Keys are sprite names, so a later set overwrites an entry an earlier set added under the
    // same name: the last set added wins.
    for (const auto& sprite : set->sprites)
        handle_->sprites[sprite->name] = {set, sprite->globalIndex};
}

void qo_entity_sprites::SetBuffer(const std::string& name)
{
    // A failed lookup still replaces the buffer with null, so a later Draw logs and queues
    // nothing.
    buffer_ = manager_ != nullptr ? manager_->FindSpriteBuffer(name) : nullptr;
    if (buffer_ == nullptr)
        debugStream << "SPRITE BUFFER \"" << name << "\" NOT FOUND";
}

uint32_t qo_entity_sprites::GetTileCount(const std::string& name) const
{
    // Like GetSpriteCount and GetSpriteName, this reads the set from the manager and works without
    // Cache.
    const SpriteSet* set = manager_ != nullptr ? manager_->FindSpriteSet(name) : nullptr;
    if (set == nullptr)
    {
        SetNotFound(name);
        return 0;
    }
    return set->CountTileSprites();
}

uint32_t qo_entity_sprites::GetSpriteCount(const std::string& name) const
{
    const SpriteSet* set = manager_ != nullptr ? manager_->FindSpriteSet(name) : nullptr;
    if (set == nullptr)
    {
        SetNotFound(name);
        return 0;
    }
    return set->SpriteCount();
}

Sprite* qo_entity_sprites::Lookup(const std::string& name) const
{
    if (handle_ == nullptr || manager_ == nullptr)
        return nullptr;
    // The handle stores each sprite's global index, which the manager resolves back to the sprite.
    const auto it = handle_->sprites.find(name);
    return it == handle_->sprites.end() ? nullptr : manager_->GetSprite(it->second.index);
}

uint32_t qo_entity_sprites::GetPaletteCount(const std::string& name) const
{
    const Sprite* sprite = Lookup(name);
    return sprite != nullptr ? sprite->paletteCount : 0;
}

int32_t qo_entity_sprites::GetAnimationLength(const std::string& name) const
{
    const Sprite* sprite = Lookup(name);
    // -1 marks a missing sprite, so it can be told apart from a real length of zero.
    return sprite != nullptr ? int32_t(sprite->AnimationLength()) : -1;
}

qo_rectangle qo_entity_sprites::GetSpriteRect(const std::string& name, uint32_t frame) const
{
    const Sprite* sprite = Lookup(name);
    const SpriteFrame* entry = sprite != nullptr ? sprite->GetFrameByIndex(frame) : nullptr;
    // A missing sprite or frame yields the unit rectangle 0, 0, 1, 1 rather than an error.
    if (entry == nullptr)
        return {0.0f, 0.0f, 1.0f, 1.0f};
    // Bounds go out in top, left, bottom, right order, converted to float.
    return {float(entry->bounds.top), float(entry->bounds.left), float(entry->bounds.bottom),
            float(entry->bounds.right)};
}

std::string qo_entity_sprites::GetSpriteName(const std::string& name, uint32_t index) const
{
    const SpriteSet* set = manager_ != nullptr ? manager_->FindSpriteSet(name) : nullptr;
    if (set == nullptr)
    {
        SetNotFound(name);
        return "";
    }
    // A missing set gives an empty string, while a bad index or an empty slot gives
    // "error_sprite".
    if (index >= set->sprites.size() || set->sprites[index] == nullptr)
        return "error_sprite";
    return set->sprites[index]->name;
}

uint32_t qo_entity_sprites::FindSprite(const std::string& name) const
{
    if (handle_ != nullptr)
    {
        const auto it = handle_->sprites.find(name);
        if (it != handle_->sprites.end())
            return it->second.index;
    }
    debugStream << "Cannot find \"" << name << "\" in entity sprites\n";
    return 0;
}

void qo_entity_sprites::Draw(qo_render_scene* scene, uint32_t layer, uint32_t subLayer,
                             const std::string& name, uint32_t frame, uint32_t palette, float x, float y,
                             float rotation, float scaleX, float scaleY, uint32_t colour) const
{
    // A sprite is queued only with a buffer, a found name (non-zero index) and a scene. Each
    // failure queues nothing.
    if (buffer_ == nullptr)
        debugStream << "Failed to draw " << name << "No sprite buffer assigned to entity.\n";
    else if (const uint32_t index = FindSprite(name); index != 0 && scene != nullptr)
        scene->QueueSprite(layer, subLayer, index, frame, kModeMain, palette, colour, buffer_, x, y, rotation,
                           scaleX, scaleY);
    // Released on every path, including when nothing was queued.
    ReleaseScene(scene);
}

void qo_entity_sprites::DrawTrailSprite(qo_render_scene* scene, const std::string& name, uint32_t frame,
                                        uint32_t colour, float a, float b, float k, float x, float y,
                                        float rotation, float scaleX, float scaleY) const
{
    // Unlike Draw, neither the buffer nor a zero index is checked here. Both go to the scene as
    // they are.
    const uint32_t index = FindSprite(name);
    if (scene != nullptr)
        scene->QueueTrailSprite(index, frame, buffer_, colour, a, b, k, x, y, rotation, scaleX, scaleY);
    ReleaseScene(scene);
}
