#pragma once

#include "world/particles/global_emitter.h"
#include "world/particles/script_ref.h"

#include <cstdint>
#include <vector>

class qo_particle_engine;

// One emitter slot of a particle engine, placed in the level. Scripts hold its address (no reference
// count); the slot holds its global emitter, so reloading the emitter data cannot leave it dangling.
class qo_particle_emitter
{
public:
    float get_x() const { return x; }
    float get_y() const { return y; }
    float get_rotation() const { return rotation; }
    float get_width() const { return width; }
    float get_height() const { return height; }
    float get_start_x() const { return x - width / 2.0f; }
    float get_start_y() const { return y - height / 2.0f; }
    void set_position(float px, float py)
    {
        x = px;
        y = py;
    }
    void set_size(float w, float h)
    {
        width = w;
        height = h;
        area = w * h;
    }
    void set_rotation(float degrees) { rotation = degrees; }
    void set_layer(uint32_t l, uint32_t s)
    {
        layer = l;
        sub_layer = s;
    }
    bool get_dead() const { return dead != 0; }
    void set_dead(bool value) { dead = value ? 1 : 0; }
    // With a reference added.
    qo_global_emitter* get_global_emitter() const { return global.Share(); }

    ScriptRef<qo_global_emitter> global;
    // One per entry of the global emitter: particles owed (a burst's count, or a continuous emitter's
    // running total).
    std::vector<float> accumulators;
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f; // degrees
    float width = 0.0f;
    float height = 0.0f;
    float area = 0.0f;
    uint32_t layer = 0;
    uint32_t sub_layer = 0;
    uint8_t dead = 0;
    // Life left of a dead burst emitter.
    float fade = 1.0f;
    // None marks a free slot.
    qo_particle_engine* owner = nullptr;
    // Which use of the slot this is, so that an engine holder can tell its emitter from a later one in
    // the same slot.
    uint32_t serial = 0;
};
