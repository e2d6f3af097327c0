/*
 * Fills new particles from a type's settings. Each value is its base plus a random spread, and the
 * sprite is drawn from the type's list of global indices. Gravity is split into x and y parts. The
 * type deletes itself when its count reaches zero, and it resolves sprite names through the shared
 * ParticleSprites it holds.
 */
#include "world/particles/particle_type.h"

#include "core/random.h"
#include "core/value_types.h"
#include "world/particles/particle.h"
#include "world/particles/particle_sprites.h"

#include <cmath>

float WithSpread(float value, float spread)
{
    // The spread is only added, never centred on the value: value 1, spread 1 and r = 16384 give
    // 1.5.
    return value + static_cast<float>(qoRand()) * spread / 32768.0f;
}

qo_particle_type::qo_particle_type(std::shared_ptr<ParticleSprites> spriteLookup, uint32_t typeId)
    : id(typeId), sprites(std::move(spriteLookup))
{
}

void qo_particle_type::Release()
{
    if (--refCount == 0)
        delete this;
}

void qo_particle_type::add_sprite(const std::string& name)
{
    // A name that Find cannot resolve gives 0 and is skipped, so this method never adds index 0.
    if (const uint32_t sprite = sprites != nullptr ? sprites->Find(name) : 0; sprite != 0)
        spriteList.push_back(sprite);
}

void qo_particle_type::remove_sprite_at(uint32_t index)
{
    if (index < spriteList.size())
        spriteList.erase(spriteList.begin() + index);
}

std::string qo_particle_type::get_sprite_name_at(uint32_t index) const
{
    if (index >= spriteList.size() || sprites == nullptr)
        return {};
    return sprites->Name(spriteList[index]);
}

void qo_particle_type::InitParticle(Particle& p) const
{
    if (!spriteList.empty())
    {
        p.sprite = spriteList[static_cast<size_t>(qoRand()) % spriteList.size()];
        p.frame_count = sprites != nullptr ? sprites->FrameCount(p.sprite) : 0;
    }
    p.looping = loop_animation ? 1 : 0;
    p.life = WithSpread(life, life_add);
    p.frame = WithSpread(frame, frame_add);
    p.frame_speed = WithSpread(frame_speed, frame_speed_add);
    p.rotation = WithSpread(rotation, rotation_add);
    p.rotation_speed = WithSpread(rotation_speed, rotation_speed_add);
    p.wind_scale = WithSpread(wind_scale, wind_scale_add);
    const float s = WithSpread(scale, scale_add);
    p.scale_x = s + WithSpread(x_scale, x_scale_add);
    p.scale_y = s + WithSpread(y_scale, y_scale_add);
    if (flip_x && qoRand() % 2 == 0)
        p.scale_x = -p.scale_x;
    if (flip_y && qoRand() % 2 == 0)
        p.scale_y = -p.scale_y;
    // atan2(0, gravity) is pi for a negative gravity, which flips the direction while fabs keeps
    // the size; gravity 2 at direction 90 gives gravity_x 2 and gravity_y about 0.
    const float g = std::atan2(0.0f, gravity) + gravity_direction * kDegreesToRadians;
    p.gravity_x = std::fabs(gravity) * FastSin(g);
    p.gravity_y = -std::fabs(gravity) * FastCos(g);
    p.friction_x = x_friction;
    p.friction_y = y_friction;
    // Matching previous values make the first interpolated draw start where the particle spawned.
    p.previous_x = p.x;
    p.previous_y = p.y;
    p.previous_rotation = p.rotation;
}
