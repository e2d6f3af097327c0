#pragma once

#include <cstdint>

// One live particle of the particle engine.
struct Particle
{
    float x = 0.0f;
    float y = 0.0f;
    // A negative scale mirrors the sprite.
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float rotation = 0.0f; // degrees
    // Before the last update, for drawing between updates.
    float previous_x = 0.0f;
    float previous_y = 0.0f;
    float previous_rotation = 0.0f;
    // Per step of 30 dt.
    float vx = 0.0f;
    float vy = 0.0f;
    float rotation_speed = 0.0f;
    float wind_scale = 0.0f;
    float gravity_x = 0.0f;
    float gravity_y = 0.0f;
    float friction_x = 0.0f;
    float friction_y = 0.0f;
    float life = 0.0f;
    float frame = 0.0f;
    float frame_speed = 0.0f;
    // Runs on life instead of on its animation.
    uint8_t looping = 0;
    uint32_t frame_count = 0;
    uint32_t sprite = 0; // global sprite index
    uint32_t layer = 0;
    uint32_t sub_layer = 0;
};
