#pragma once

#include "core/value_types.h"
#include "world/particles/global_emitter.h"
#include "world/particles/particle.h"
#include "world/particles/particle_emitter.h"
#include "world/particles/particle_type.h"
#include "world/particles/script_ref.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ParticleSprites;
class qo_audio_scene;
class qo_fluid;
class qo_render_scene;
class qoSpriteBuffer;
class qoSpriteManager;

// Many cheap sprite particles around the view: emitter slots placed in the level spawn particles of the
// kinds their global emitters name; particles fly, fall, spin, animate, slow down, drift with the wind and
// die. Only what lies within the radius given to each update lives. All storage is allocated once.
// Reference counted for the scripts; logic thread only.
class qo_particle_engine
{
public:
    static constexpr uint32_t kParticleCapacity = 32768;
    static constexpr uint32_t kMaxLiveParticles = kParticleCapacity - 1;
    static constexpr uint32_t kEmitterSlots = 8192;
    static constexpr const char* kParticlePath = "content/data/particle_info";
    static constexpr const char* kEmitterPath = "content/data/emitter_info";

    // Holds a reference to each of the scenes and the fluid (any may be null); draws through the sprite
    // buffer of that name. Creates particle type 0 with default values.
    qo_particle_engine(qo_render_scene* renderScene, qo_audio_scene* audioScene, qo_fluid* fluid,
                       qoSpriteManager* spriteManager, const std::string& spriteBuffer);
    ~qo_particle_engine();
    qo_particle_engine(const qo_particle_engine&) = delete;
    qo_particle_engine& operator=(const qo_particle_engine&) = delete;

    void AddRef() { ++refCount_; }
    void Release();

    // One step of dt around the centre.
    void update(float dt, const vec2& centre, float radius);
    // Queues every live particle between its last two positions (t from 0 to 1).
    void draw(float t);
    void enable_wind(bool enabled) { windEnabled_ = enabled; }
    void purge() { particleCount_ = 0; }
    void add_sprite_set(const std::string& name);

    // Null when every slot is taken. An id no global emitter has gets an empty one named "no name".
    qo_particle_emitter* add_emitter(float x, float y, float width, float height, uint32_t layer,
                                     uint32_t subLayer, int32_t globalId);
    // Slot i, null from the emitter span on.
    qo_particle_emitter* get_emitter_at(uint32_t index);
    uint32_t get_emitter_count() const { return emitterSpan_; }
    uint32_t get_type_count() const { return static_cast<uint32_t>(types_.size()); }
    uint32_t get_global_count() const { return static_cast<uint32_t>(emitters_.size()); }

    void load_particles();
    void save_particles() const;
    void load_emitters();
    void save_emitters() const;

    // Each returns the object with a reference added for the caller, or null.
    qo_particle_type* get_particle_type_at(uint32_t index) const;
    qo_particle_type* get_particle_type(uint32_t id) const;
    qo_particle_type* add_particle_type_id(uint32_t id);
    // The next id that no type has (ids that loading brought in are skipped, so nothing loaded is
    // replaced).
    qo_particle_type* add_particle_type();
    qo_global_emitter* get_global_emitter_id(uint32_t id);
    qo_global_emitter* get_global_emitter_name(const std::string& name);
    // The emitter of that name with a reference added, or null; creates nothing.
    qo_global_emitter* FindGlobalEmitter(const std::string& name) const;
    qo_global_emitter* add_global_emitter_id(const std::string& name, uint32_t id);
    // The next id that no emitter has.
    qo_global_emitter* add_global_emitter(const std::string& name);
    qo_global_emitter* get_global_at(uint32_t index) const;

    // Frees every emitter slot and every particle (a level reload or restore).
    void ClearEmitters();
    // Appends a particle while fewer than kMaxLiveParticles live; false when it was dropped.
    bool AddParticle(const Particle& particle);
    // The spawn sound: a variant of the base name other than the last one, at most every 0.04 steps.
    void PlayParticleSound(const std::string& baseName, float x, float y);

    uint32_t ParticleCount() const { return particleCount_; }
    const Particle& GetParticle(uint32_t index) const { return particles_[index]; }
    float SoundCooldown() const { return soundCooldown_; }
    uint32_t LastSoundVariant() const { return lastSoundVariant_; }
    // Largest particle count and emitter span any engine reached in this process.
    static uint32_t PeakParticleCount() { return peakParticles_; }
    static uint32_t PeakEmitterSpan() { return peakEmitterSpan_; }

private:
    enum class SlotAnswer
    {
        Keep,
        Free,
    };
    SlotAnswer StepEmitter(qo_particle_emitter& slot, float dt, const vec2& centre, float radiusSquared);
    void Spawn(const qo_particle_emitter& slot, const EmitterTypeEntry& entry);
    void FreeSlot(qo_particle_emitter& slot);
    void MoveParticles(const vec2& centre, float radiusSquared);
    void ApplyWind();
    void MergeSparksEmitters();

    uint32_t refCount_ = 1;
    ScriptRef<qo_render_scene> renderScene_;
    ScriptRef<qo_audio_scene> audioScene_;
    ScriptRef<qo_fluid> fluid_;
    qoSpriteBuffer* spriteBuffer_ = nullptr;
    std::shared_ptr<ParticleSprites> sprites_;
    float soundCooldown_ = 0.0f;
    uint32_t lastSoundVariant_ = 0;
    bool windEnabled_ = false;
    float step_ = 0.0f;
    uint32_t particleCount_ = 0;
    uint32_t emitterSpan_ = 0;
    uint32_t freeSlotHint_ = 0;
    uint32_t nextTypeId_ = 1;
    uint32_t nextEmitterId_ = 1;
    uint32_t nextSlotSerial_ = 1;
    std::unique_ptr<Particle[]> particles_;
    std::unique_ptr<qo_particle_emitter[]> slots_;
    std::map<uint32_t, ScriptRef<qo_particle_type>> types_;
    std::map<uint32_t, ScriptRef<qo_global_emitter>> emitters_;
    std::map<std::string, ScriptRef<qo_global_emitter>> emitterNames_;

    static uint32_t peakParticles_;
    static uint32_t peakEmitterSpan_;
};
