#pragma once

#include "graphics/entity_sprites.h"

#include <cstdint>
#include <string>

class qoSpriteManager;

// The particle engine's sprites by name: the sprite manager's shared handle "pengine", filled with whole
// sprite sets. Particle types keep it alive beside the engine, so a type that a script still holds after
// its engine went can still name its sprites.
class ParticleSprites
{
public:
    explicit ParticleSprites(qoSpriteManager* manager);

    void AddSet(const std::string& name);
    // The sprite's global index; 0 (with a log line) when the name is missing.
    uint32_t Find(const std::string& name) const { return lookup_.FindSprite(name); }
    // The same without the log line.
    uint32_t FindQuietly(const std::string& name) const;
    std::string Name(uint32_t sprite) const;
    uint32_t FrameCount(uint32_t sprite) const;
    qoSpriteManager* Manager() const { return manager_; }

private:
    qoSpriteManager* manager_;
    qo_entity_sprites lookup_;
};
