/*
 * Advances and draws the particle engine. update first walks the emitter slots, freeing dead ones
 * and letting live ones near the centre spawn the particles they owe. It then moves every live
 * particle and, when a fluid is attached and wind is on, blends velocities toward the sampled
 * wind. Live particles sit packed at the front of the array; a dead one is replaced by the last,
 * so their order is not kept. draw blends each particle's previous and current state by t.
 */
#include "audio/audio_scene.h"
#include "audio/sound.h"
#include "core/maths.h"
#include "core/random.h"
#include "graphics/render_primitive.h"
#include "graphics/render_scene.h"
#include "world/particles/fluid.h"
#include "world/particles/particle_engine.h"

#include <algorithm>
#include <cmath>

namespace
{
float DistanceSquared(float x, float y, const vec2& centre)
{
    return (x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y);
}
} // namespace

void qo_particle_engine::update(float dt, const vec2& centre, float radius)
{
    // dt = 30 gives a step of 1; every per-step rate below is scaled by step_.
    step_ = dt * 0.033333335f;
    const float radiusSquared = radius * radius;

    // Ends as the lowest slot freed in this pass, or as the span at the start of the pass if none
    // was freed.
    freeSlotHint_ = emitterSpan_;
    // The span may shrink while the loop runs, so it is read again for every slot.
    for (uint32_t i = 0; i < emitterSpan_; ++i)
    {
        if (StepEmitter(slots_[i], dt, centre, radiusSquared) == SlotAnswer::Keep)
            continue;
        FreeSlot(slots_[i]);
        // Only a freed last slot shrinks the span, and only by one; a freed slot in the middle
        // stays inside the span as a hole.
        if (i == emitterSpan_ - 1)
            --emitterSpan_;
        freeSlotHint_ = std::min(freeSlotHint_, i);
    }
    // Drains by half a step per update and stops at zero; PlayParticleSound adds 0.05 per sound
    // and stays silent while the cooldown is 0.04 or more.
    soundCooldown_ = std::max(0.0f, soundCooldown_ - step_ * 0.5f);

    MoveParticles(centre, radiusSquared);
    if (fluid_ && windEnabled_)
        ApplyWind();
}

void qo_particle_engine::MoveParticles(const vec2& centre, float radiusSquared)
{
    const float step = step_;
    for (uint32_t i = 0; i < particleCount_;)
    {
        Particle& p = particles_[i];
        // A particle outside the radius dies at once, before its frame or life moves.
        bool dies = DistanceSquared(p.x, p.y, centre) > radiusSquared;
        if (!dies)
        {
            p.frame += p.frame_speed * step;
            // A non-looping particle lives until its animation runs out. With frame_count 8, frame
            // 0, frame_speed 15 and a step of 1, it dies on the first update. A looping particle
            // instead loses 10 life per step.
            if (p.looping == 0)
            {
                dies = p.frame >= static_cast<float>(p.frame_count);
            }
            else
            {
                p.life -= 10.0f * step;
                dies = p.life <= 0.0f;
            }
        }
        if (dies)
        {
            // The last particle fills the hole and is moved in this same pass.
            particles_[i] = particles_[--particleCount_];
            continue;
        }
        // Gravity is added before friction. With friction 1 and a step of 0.1, friction removes
        // the whole velocity.
        p.vx += p.gravity_x * step;
        p.vy += p.gravity_y * step;
        p.vx -= p.vx * p.friction_x * 10.0f * step;
        p.vy -= p.vy * p.friction_y * 10.0f * step;
        p.previous_x = p.x;
        p.previous_y = p.y;
        p.previous_rotation = p.rotation;
        p.x += p.vx * step;
        p.y += p.vy * step;
        p.rotation += p.rotation_speed * step;
        ++i;
    }
}

void qo_particle_engine::ApplyWind()
{
    const qo_fluid& fluid = *fluid_;
    for (uint32_t i = 0; i < particleCount_; ++i)
    {
        Particle& p = particles_[i];
        // Positions are divided by 48 and shifted by half, so x = 72 samples the fluid at 1.0.
        const float gx = p.x / 48.0f - 0.5f;
        const float gy = p.y / 48.0f - 0.5f;
        const qo_fluid::WindSample wind = fluid.SampleWind(gx, gy);
        float open = 1.0f - wind.solid;
        float wx = wind.vx;
        float wy = wind.vy;
        // Inside a wall the wind still carries a little, scaled down by how little is open.
        if (open < 0.01f)
        {
            wx *= open;
            wy *= open;
            open = 0.2f;
        }
        // m reaches 1 once the wind speed is 0.01. k is the blend weight; at k = 1 the velocity
        // becomes exactly 2880 times the wind.
        const float m = std::min(1.0f, std::sqrt(wx * wx + wy * wy) * 100.0f);
        const float k = std::min(1.0f, p.wind_scale * m * step_ * open);
        p.vx = wx * 2880.0f * k + p.vx * (1.0f - k);
        p.vy = wy * 2880.0f * k + p.vy * (1.0f - k);
    }
}

qo_particle_engine::SlotAnswer qo_particle_engine::StepEmitter(qo_particle_emitter& slot, float dt,
                                                               const vec2& centre, float radiusSquared)
{
    // A slot with no owner or no global emitter is freed.
    if (slot.owner == nullptr || !slot.global)
        return SlotAnswer::Free;
    const qo_global_emitter& global = *slot.global;
    if (slot.dead != 0)
    {
        // A burst emitter lingers after its burst while it fades; it spawns nothing more.
        if (!global.burst)
            return SlotAnswer::Free;
        slot.fade -= 0.01f;
        return slot.fade <= 0.0f ? SlotAnswer::Free : SlotAnswer::Keep;
    }
    // Set before the loop below, so from this step on no density is added and only the debt
    // already owed is paid out. A burst emitter outside the radius is marked dead just the same.
    if (global.burst)
        slot.dead = 1;
    if (DistanceSquared(slot.x, slot.y, centre) > radiusSquared)
        return SlotAnswer::Keep;

    // resize keeps the existing debts and starts new entries at 0, so there is one accumulator per
    // entry.
    slot.accumulators.resize(global.entries.size(), 0.0f);
    for (size_t e = 0; e < global.entries.size(); ++e)
    {
        const EmitterTypeEntry& entry = global.entries[e];
        if (!entry.type || entry.type->spriteList.empty())
            continue;
        float& owed = slot.accumulators[e];
        if (slot.dead == 0)
        {
            // Density 300, spread 0, area 1000 and dt 1 give 300 x 1000 x 1 / 30000 = 10 particles
            // owed.
            const float added = WithSpread(entry.density, entry.density_add) * slot.area * dt / 30000.0f;
            // A non-finite density or area would keep the loop below spinning for ever.
            if (std::isfinite(added))
                owed += added;
        }
        if (!std::isfinite(owed))
            owed = 0.0f;
        while (owed > 0.0f)
        {
            if (particleCount_ >= kMaxLiveParticles)
            {
                // Every particle still owed would be dropped: settle the count as the loop would.
                owed -= std::ceil(owed);
                break;
            }
            owed -= 1.0f;
            Spawn(slot, entry);
        }
    }
    return SlotAnswer::Keep;
}

void qo_particle_engine::Spawn(const qo_particle_emitter& slot, const EmitterTypeEntry& entry)
{
    Particle p;
    const float speed = WithSpread(entry.speed, entry.speed_add);
    const float a = std::atan2(0.0f, speed) +
                    (WithSpread(entry.direction, entry.direction_add) + slot.rotation) * kDegreesToRadians;
    p.vx = std::fabs(speed) * FastSin(a);
    p.vy = -std::fabs(speed) * FastCos(a);

    // A uniform point of the emitter's rectangle, turned about its centre by its rotation.
    const float ox = static_cast<float>(qoRand()) * slot.width / 32768.0f - slot.width / 2.0f;
    const float oy = static_cast<float>(qoRand()) * slot.height / 32768.0f - slot.height / 2.0f;
    const float b = std::atan2(ox, oy) + slot.rotation * kDegreesToRadians;
    const float d = std::sqrt(ox * ox + oy * oy);
    p.x = slot.x + d * FastSin(b);
    p.y = slot.y - d * FastCos(b);
    p.layer = slot.layer;
    p.sub_layer = slot.sub_layer;
    entry.type->InitParticle(p);
    AddParticle(p);

    if (slot.global->hasSound)
        PlayParticleSound(slot.global->soundName, p.x, p.y);
}

void qo_particle_engine::PlayParticleSound(const std::string& baseName, float x, float y)
{
    if (soundCooldown_ >= 0.04f)
        return;
    // The variant moves 1 to 5 ahead of the last one modulo 12, so a variant never repeats twice
    // in a row: last 10 with a roll of 3 gives 2.
    const uint32_t variant = (lastSoundVariant_ + 1 + static_cast<uint32_t>(qoRand()) % 5) % 12;
    if (audioScene_)
    {
        // The returned reference is released at once, so the engine keeps no handle to the sound.
        if (qo_sound* sound =
                audioScene_->play_sound(baseName + "_" + std::to_string(variant), x, y, false, 1.0f, true))
            sound->Release();
    }
    // The variant and cooldown advance even when there is no audio scene.
    lastSoundVariant_ = variant;
    soundCooldown_ += 0.05f;
}

void qo_particle_engine::draw(float t)
{
    if (!renderScene_)
        return;
    for (uint32_t i = 0; i < particleCount_; ++i)
    {
        const Particle& p = particles_[i];
        // Frames run on from the first; a negative frame counts back from the last.
        uint32_t frame = 0;
        if (p.frame_count != 0)
        {
            const int64_t count = p.frame_count;
            // The double modulo brings negative frames into range: frame -1 with 8 frames gives
            // ((-1 % 8) + 8) % 8 = 7.
            frame = static_cast<uint32_t>(((TruncateToInt32(p.frame) % count) + count) % count);
        }
        uint32_t colour = 0xFFFFFFFF;
        if (p.looping != 0)
        {
            // Fades out over the last 5.1 units of life.
            const int32_t alpha = std::clamp(TruncateToInt32(std::min(p.life * 50.0f, 255.0f)), 0, 255);
            colour = static_cast<uint32_t>(alpha) << 24 | 0xFFFFFF;
        }
        // t = 0 draws the state before the last step and t = 1 the current one; scale is not
        // blended.
        renderScene_->QueueSprite(p.layer, p.sub_layer, p.sprite, frame, kModeMain, 0, colour, spriteBuffer_,
                                  p.previous_x * (1.0f - t) + p.x * t, p.previous_y * (1.0f - t) + p.y * t,
                                  p.previous_rotation * (1.0f - t) + p.rotation * t, p.scale_x, p.scale_y);
    }
}
