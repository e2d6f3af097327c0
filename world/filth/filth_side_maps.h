#pragma once

#include <cstdint>
#include <map>

class qo_particle_engine;
class qo_particle_emitter;

// Key of one side of a tile inside its segment.
constexpr uint32_t FilthSideKey(int side, int32_t x, int32_t y)
{
    return uint32_t(side) << 16 | uint32_t(y & 255) << 8 | uint32_t(x & 255);
}

// A side's filth since the segment's last step: the value it had first and the value it has now.
struct FilthSideChange
{
    uint8_t oldValue = 0;
    uint8_t newValue = 0;
};

// The emitter slot that shows a side's filth. Slots are reused once freed, so the slot's serial says
// whether it is still ours.
struct RestingEmitter
{
    qo_particle_engine* engine = nullptr;
    qo_particle_emitter* slot = nullptr;
    uint32_t serial = 0;
};

// What a resident segment keeps about its filthy sides, by FilthSideKey.
struct FilthSideMaps
{
    std::map<uint32_t, FilthSideChange> pending;
    std::map<uint32_t, RestingEmitter> resting;
};
