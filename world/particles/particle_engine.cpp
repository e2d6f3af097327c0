/*
 * Implements the particle engine's construction, emitter slot allocation, particle appending, and
 * the registries of particle types and global emitters. Types are kept in types_ by id. Global
 * emitters are kept twice, in emitters_ by id and in emitterNames_ by name, both holding
 * references to the same object. Lookups that return raw pointers hand the caller an added
 * reference, which is why internal callers wrap the results in ScriptRef::Adopt. Slots are taken
 * in place from the fixed slots_ array; emitterSpan_ grows to cover the highest slot taken, and
 * ClearEmitters resets slots, particles and span together.
 */
#include "world/particles/particle_engine.h"

#include "audio/audio_scene.h"
#include "core/random.h"
#include "graphics/render_scene.h"
#include "graphics/sprite_manager.h"
#include "world/particles/fluid.h"
#include "world/particles/particle_sprites.h"

#include <algorithm>
#include <iterator>

// High-water marks for the whole process, shared by every engine; nothing in this file lowers
// them.
uint32_t qo_particle_engine::peakParticles_ = 0;
uint32_t qo_particle_engine::peakEmitterSpan_ = 0;

qo_particle_engine::qo_particle_engine(qo_render_scene* renderScene, qo_audio_scene* audioScene,
                                       qo_fluid* fluid, qoSpriteManager* spriteManager,
                                       const std::string& spriteBuffer)
    : renderScene_(renderScene), audioScene_(audioScene), fluid_(fluid),
      spriteBuffer_(spriteManager != nullptr ? spriteManager->FindSpriteBuffer(spriteBuffer) : nullptr),
      sprites_(std::make_shared<ParticleSprites>(spriteManager)),
      particles_(std::make_unique<Particle[]>(kParticleCapacity)),
      slots_(std::make_unique<qo_particle_emitter[]>(kEmitterSlots))
{
    // add_particle_type_id returns a reference for the caller while types_ keeps its own, so the
    // extra reference is released at once.
    qo_particle_type* defaults = add_particle_type_id(0);
    defaults->Release();
}

qo_particle_engine::~qo_particle_engine() = default;

void qo_particle_engine::Release()
{
    // refCount_ starts at 1 for the creator. The last Release deletes the engine, and with it the
    // slots, the particle array and the registries.
    if (--refCount_ == 0)
        delete this;
}

void qo_particle_engine::add_sprite_set(const std::string& name)
{
    sprites_->AddSet(name);
}

qo_particle_emitter* qo_particle_engine::add_emitter(float x, float y, float width, float height,
                                                     uint32_t layer, uint32_t subLayer, int32_t globalId)
{
    // The lookup happens before a free slot is sought. A negative globalId wraps (-1 becomes
    // 4294967295), and an unknown id creates an empty "no name" emitter even when no slot turns
    // out to be free; in that case global releases it on return.
    ScriptRef<qo_global_emitter> global =
        ScriptRef<qo_global_emitter>::Adopt(get_global_emitter_id(static_cast<uint32_t>(globalId)));
    // The scan starts at freeSlotHint_ and stops at the first slot without an owner.
    uint32_t index = freeSlotHint_;
    while (index < kEmitterSlots && slots_[index].owner != nullptr)
        ++index;
    if (index >= kEmitterSlots)
        return nullptr;
    // Taking the slot just past the span widens the span by one. For example, with span 5 and
    // slots 0-4 owned, index 5 is taken and the span becomes 6. A freed slot below the span is
    // reused without changing the span.
    if (index == emitterSpan_)
    {
        ++emitterSpan_;
        peakEmitterSpan_ = std::max(peakEmitterSpan_, emitterSpan_);
    }

    qo_particle_emitter& slot = slots_[index];
    slot.x = x;
    slot.y = y;
    slot.set_size(width, height);
    slot.layer = layer;
    slot.sub_layer = subLayer;
    slot.rotation = 0.0f;
    slot.dead = 0;
    slot.fade = 1.0f;
    slot.owner = this;
    // Each new use of a slot gets a new serial, so a holder can tell this emitter from a later one
    // placed in the same slot.
    slot.serial = nextSlotSerial_++;
    // A random phase between -1 and 0, or for a burst the whole count it spawns.
    slot.accumulators.resize(global->entries.size());
    for (size_t i = 0; i < slot.accumulators.size(); ++i)
    {
        const EmitterTypeEntry& entry = global->entries[i];
        // Continuous emitters start at a random negative fraction, so emitters placed together do
        // not spawn on the same step. Burst emitters start with their whole count, taken from
        // density and density_add through WithSpread.
        slot.accumulators[i] = global->burst ? WithSpread(entry.density, entry.density_add)
                                             : -static_cast<float>(qoRand()) / 32768.0f;
    }
    // Moved in only after the loop, because the loop still reads entries and burst through global.
    slot.global = std::move(global);
    return &slot;
}

qo_particle_emitter* qo_particle_engine::get_emitter_at(uint32_t index)
{
    // An index below the span can still name a freed slot, whose owner is null.
    return index < emitterSpan_ ? &slots_[index] : nullptr;
}

void qo_particle_engine::FreeSlot(qo_particle_emitter& slot)
{
    // Dropping the global reference lets a replaced global emitter be freed. The slot's other
    // fields keep their old values until add_emitter overwrites them.
    slot.owner = nullptr;
    slot.global.reset();
}

void qo_particle_engine::ClearEmitters()
{
    for (uint32_t i = 0; i < kEmitterSlots; ++i)
        FreeSlot(slots_[i]);
    // Particles are dropped as well, because particleCount_ alone marks which entries of
    // particles_ are live.
    particleCount_ = 0;
    emitterSpan_ = 0;
    freeSlotHint_ = 0;
}

bool qo_particle_engine::AddParticle(const Particle& particle)
{
    // One entry of kParticleCapacity is never filled, because the limit is the capacity minus one.
    if (particleCount_ >= kMaxLiveParticles)
        return false;
    particles_[particleCount_++] = particle;
    peakParticles_ = std::max(peakParticles_, particleCount_);
    return true;
}

qo_particle_type* qo_particle_engine::get_particle_type_at(uint32_t index) const
{
    if (index >= types_.size())
        return nullptr;
    // std::map keeps ids in ascending order, so index i is the i-th smallest id; std::next walks
    // there in linear time.
    return std::next(types_.begin(), index)->second.Share();
}

qo_particle_type* qo_particle_engine::get_particle_type(uint32_t id) const
{
    const auto it = types_.find(id);
    return it != types_.end() ? it->second.Share() : nullptr;
}

qo_particle_type* qo_particle_engine::add_particle_type_id(uint32_t id)
{
    auto type = ScriptRef<qo_particle_type>::Adopt(new qo_particle_type(sprites_, id));
    // An existing type with the same id is replaced. The map drops its reference, and the old type
    // survives only while something else holds it.
    types_[id] = type;
    return type.Share();
}

qo_particle_type* qo_particle_engine::add_particle_type()
{
    // Skips ids that are already taken. For example, after types 1, 2 and 5 are loaded, successive
    // calls return 3, 4, then 6.
    while (types_.contains(nextTypeId_))
        ++nextTypeId_;
    return add_particle_type_id(nextTypeId_++);
}

qo_global_emitter* qo_particle_engine::add_global_emitter(const std::string& name)
{
    while (emitters_.contains(nextEmitterId_))
        ++nextEmitterId_;
    return add_global_emitter_id(name, nextEmitterId_++);
}

qo_global_emitter* qo_particle_engine::get_global_emitter_id(uint32_t id)
{
    const auto it = emitters_.find(id);
    if (it != emitters_.end())
        return it->second.Share();
    // A missing id is created on demand, so this lookup always returns an emitter.
    return add_global_emitter_id("no name", id);
}

qo_global_emitter* qo_particle_engine::get_global_emitter_name(const std::string& name)
{
    const auto it = emitterNames_.find(name);
    if (it != emitterNames_.end())
        return it->second.Share();
    return add_global_emitter(name);
}

qo_global_emitter* qo_particle_engine::FindGlobalEmitter(const std::string& name) const
{
    const auto it = emitterNames_.find(name);
    return it != emitterNames_.end() ? it->second.Share() : nullptr;
}

qo_global_emitter* qo_particle_engine::add_global_emitter_id(const std::string& name, uint32_t id)
{
    auto emitter = ScriptRef<qo_global_emitter>::Adopt(new qo_global_emitter(id, name));
    // The id map and the name map share one object. A second emitter with an existing name takes
    // over the name entry, while the first one stays reachable by its id.
    emitters_[id] = emitter;
    emitterNames_[name] = emitter;
    return emitter.Share();
}

qo_global_emitter* qo_particle_engine::get_global_at(uint32_t index) const
{
    if (index >= emitters_.size())
        return nullptr;
    return std::next(emitters_.begin(), index)->second.Share();
}

void qo_particle_engine::MergeSparksEmitters()
{
    // Called at the end of load_emitters, so afterwards these three names always exist and are set
    // to play the sparks sound.
    for (const char* name : {"sparks_ground", "sparks_roof", "sparks_wall"})
    {
        // Adopt takes over the added reference and releases it when the loop iteration ends.
        auto emitter = ScriptRef<qo_global_emitter>::Adopt(get_global_emitter_name(name));
        emitter->hasSound = true;
        emitter->soundName = "sfx_sparks";
    }
}
