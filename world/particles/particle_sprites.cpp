/*
 * Wraps an entity-sprite lookup tied to the sprite manager: sprite sets are added under the shared
 * handle "pengine", names resolve to global sprite indices, and the manager turns indices back
 * into names and frame counts. A missing handle, manager or sprite gives 0 or an empty name.
 */
#include "world/particles/particle_sprites.h"

#include "graphics/sprite_manager.h"

ParticleSprites::ParticleSprites(qoSpriteManager* manager) : manager_(manager)
{
    lookup_.Construct(manager);
}

void ParticleSprites::AddSet(const std::string& name)
{
    lookup_.Cache("pengine");
    lookup_.AddSpriteSet(name, 1.0f);
}

uint32_t ParticleSprites::FindQuietly(const std::string& name) const
{
    const SpriteSetHandle* handle = lookup_.Handle();
    if (handle == nullptr)
        return 0;
    const auto it = handle->sprites.find(name);
    // 0 also means "not found", the same answer Find gives for a missing name.
    return it == handle->sprites.end() ? 0 : it->second.index;
}

std::string ParticleSprites::Name(uint32_t sprite) const
{
    const Sprite* found = manager_ != nullptr ? manager_->GetSprite(sprite) : nullptr;
    return found != nullptr ? found->name : std::string();
}

uint32_t ParticleSprites::FrameCount(uint32_t sprite) const
{
    const Sprite* found = manager_ != nullptr ? manager_->GetSprite(sprite) : nullptr;
    return found != nullptr ? found->FrameCount() : 0;
}
