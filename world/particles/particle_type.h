#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ParticleSprites;
struct Particle;

// A kind of particle: its look, motion and spread of values. The scripts edit the fields as properties;
// the engine's maps hold the types (reference counted). Every "_add" is a random spread added to its value.
// All data members are public and plain, so the script properties can be registered by offset.
class qo_particle_type
{
public:
    qo_particle_type(std::shared_ptr<ParticleSprites> sprites, uint32_t id);
    qo_particle_type(const qo_particle_type&) = delete;
    qo_particle_type& operator=(const qo_particle_type&) = delete;

    void AddRef() { ++refCount; }
    void Release();

    // Script methods; indices are checked by the bindings.
    uint32_t get_sprite_count() const { return static_cast<uint32_t>(spriteList.size()); }
    void add_sprite(const std::string& name);
    void remove_sprite_at(uint32_t index);
    std::string get_sprite_name_at(uint32_t index) const;

    // A new particle's look and motion from this type (position, velocity and layer are the caller's).
    void InitParticle(Particle& particle) const;

    float life = 1.0f;
    float life_add = 1.0f;
    float frame = 0.0f;
    float frame_add = 0.0f;
    float frame_speed = 15.0f;
    float frame_speed_add = 4.0f;
    bool loop_animation = false;
    float rotation = 0.0f;
    float rotation_add = 0.0f;
    float rotation_speed = 0.0f;
    float rotation_speed_add = 0.0f;
    float scale = 0.8f;
    float scale_add = 0.4f;
    float x_scale = 0.0f;
    float x_scale_add = 0.0f;
    float y_scale = 0.0f;
    float y_scale_add = 0.0f;
    // Stored and saved for the scripts; particles do not use them.
    float x_scale_end = 0.0f;
    float x_scale_end_add = 0.0f;
    float y_scale_end = 0.0f;
    float y_scale_end_add = 0.0f;
    float x_friction = 1.0f;
    float y_friction = 1.0f;
    float wind_scale = 10.0f;
    float wind_scale_add = 10.0f;
    float gravity = 0.0f;
    float gravity_direction = 0.0f; // degrees clockwise from up
    bool flip_x = true;
    bool flip_y = true;
    // Data for the scripts.
    bool collision_tile = false;
    uint32_t tile_emitter = 0;
    uint32_t hitable_emitter = 0;
    uint32_t hitbox_emitter = 0;

    uint32_t id;
    // Global sprite indices.
    std::vector<uint32_t> spriteList;
    std::shared_ptr<ParticleSprites> sprites;
    uint32_t refCount = 1;

private:
    ~qo_particle_type() = default;
};

// value + r x spread / 32768 with a fresh r of the engine's generator.
float WithSpread(float value, float spread);
