/*
 * Registers the particle engine, emitter slots, global emitters, particle types and wind with the
 * script engine. RegisterParticleApi declares all five object types before any methods, because
 * declarations such as add_emitter's name types that must already exist. Range-checked wrappers
 * stand in for the index accessors. The factory wraps engine construction and gives the script's
 * handles back.
 */
#include "world/particles/particle_api.h"

#include "audio/audio_scene.h"
#include "core/script_binding.h"
#include "graphics/entity_sprites.h"
#include "graphics/render_scene.h"
#include "world/particles/fluid.h"
#include "world/particles/particle_api_parts.h"
#include "world/particles/particle_engine.h"
#include "world/particles/script_index.h"

#include <string>

using namespace AngelScript;

namespace
{
// The engine keeps its own references; the script's handles go back.
qo_particle_engine* EngineFactory(qo_render_scene* renderScene, qo_audio_scene* audioScene, qo_fluid* fluid,
                                  const std::string& spriteBuffer)
{
    // Null scenes or a null fluid are passed on as they are; the sprite manager is always the
    // default one.
    auto* engine = new qo_particle_engine(renderScene, audioScene, fluid, qo_entity_sprites::DefaultManager(),
                                          spriteBuffer);
    if (renderScene != nullptr)
        renderScene->Release();
    if (audioScene != nullptr)
        audioScene->Release();
    if (fluid != nullptr)
        fluid->Release();
    return engine;
}

void Update(qo_particle_engine* engine, float dt, vec2 centre, float radius)
{
    // Called with the engine as the first argument, because it is registered OBJFIRST.
    engine->update(dt, centre, radius);
}

qo_particle_emitter* GetEmitterAt(qo_particle_engine* engine, uint32_t index)
{
    // Gives a null handle when the index is outside the emitter count; GetTypeAt and GetGlobalAt
    // follow the same pattern with their own counts.
    return ScriptIndexInRange(index, engine->get_emitter_count()) ? engine->get_emitter_at(index) : nullptr;
}

qo_particle_type* GetTypeAt(qo_particle_engine* engine, uint32_t index)
{
    return ScriptIndexInRange(index, engine->get_type_count()) ? engine->get_particle_type_at(index)
                                                               : nullptr;
}

qo_global_emitter* GetGlobalAt(qo_particle_engine* engine, uint32_t index)
{
    return ScriptIndexInRange(index, engine->get_global_count()) ? engine->get_global_at(index) : nullptr;
}

void RegisterEngine(asIScriptEngine* engine)
{
    const char* type = "qo_particle_engine";
    // Lets a script construct qo_particle_engine(render, audio, fluid, buffer), which runs
    // EngineFactory.
    RegisterBehaviours(
        engine, type,
        {{asBEHAVE_FACTORY,
          "qo_particle_engine@ f(qo_render_scene@, qo_audio_scene@, qo_fluid@, const string &in)",
          asFUNCTION(EngineFactory), asCALL_CDECL}});
    RegisterRefCounting<qo_particle_engine>(engine, type);
    using E = qo_particle_engine;
    // Declarations ending in property become accessors. Those that take a uint, such as
    // get_emitter_at, act as indexed properties, so scripts write engine.emitter_at[i].
    RegisterMethods(
        engine, type,
        {
            {"void update(float, vec2, float)", asFUNCTION(Update), asCALL_CDECL_OBJFIRST},
            {"void draw(float)", asMETHOD(E, draw)},
            {"void enable_wind(bool)", asMETHOD(E, enable_wind)},
            {"void purge()", asMETHOD(E, purge)},
            {"void add_sprite_set(const string &in)", asMETHOD(E, add_sprite_set)},
            {"qo_particle_emitter@ add_emitter(float, float, float, float, uint, uint, int)",
             asMETHOD(E, add_emitter)},
            {"qo_particle_emitter@ get_emitter_at(uint) property", asFUNCTION(GetEmitterAt),
             asCALL_CDECL_OBJFIRST},
            {"uint get_emitter_count() property", asMETHOD(E, get_emitter_count)},
            {"uint get_type_count() property", asMETHOD(E, get_type_count)},
            {"uint get_global_count() property", asMETHOD(E, get_global_count)},
            {"void load_particles()", asMETHOD(E, load_particles)},
            {"void save_particles()", asMETHOD(E, save_particles)},
            {"void load_emitters()", asMETHOD(E, load_emitters)},
            {"void save_emitters()", asMETHOD(E, save_emitters)},
            {"qo_particle_type@ get_particle_type_at(uint) property", asFUNCTION(GetTypeAt),
             asCALL_CDECL_OBJFIRST},
            {"qo_particle_type@ get_particle_type(uint) property", asMETHOD(E, get_particle_type)},
            {"qo_particle_type@ add_particle_type_id(uint)", asMETHOD(E, add_particle_type_id)},
            {"qo_particle_type@ add_particle_type()", asMETHOD(E, add_particle_type)},
            {"qo_global_emitter@ get_global_emitter_id(uint) property", asMETHOD(E, get_global_emitter_id)},
            {"qo_global_emitter@ get_global_emitter_name(const string &in) property",
             asMETHOD(E, get_global_emitter_name)},
            {"qo_global_emitter@ add_global_emitter_id(const string &in, uint)",
             asMETHOD(E, add_global_emitter_id)},
            {"qo_global_emitter@ add_global_emitter(const string &in)", asMETHOD(E, add_global_emitter)},
            {"qo_global_emitter@ get_global_at(uint) property", asFUNCTION(GetGlobalAt),
             asCALL_CDECL_OBJFIRST},
        });
}

void RegisterEmitterSlot(asIScriptEngine* engine)
{
    using S = qo_particle_emitter;
    // Only accessors are registered; the slot type has no counting, so it needs no reference
    // behaviours.
    RegisterMethods(engine, "qo_particle_emitter",
                    {
                        {"float get_x() property", asMETHOD(S, get_x)},
                        {"float get_y() property", asMETHOD(S, get_y)},
                        {"float get_rotation() property", asMETHOD(S, get_rotation)},
                        {"float get_width() property", asMETHOD(S, get_width)},
                        {"float get_height() property", asMETHOD(S, get_height)},
                        {"float get_start_x() property", asMETHOD(S, get_start_x)},
                        {"float get_start_y() property", asMETHOD(S, get_start_y)},
                        {"void set_position(float, float)", asMETHOD(S, set_position)},
                        {"void set_size(float, float)", asMETHOD(S, set_size)},
                        {"void set_rotation(float) property", asMETHOD(S, set_rotation)},
                        {"void set_layer(uint, uint)", asMETHOD(S, set_layer)},
                        {"bool get_dead() property", asMETHOD(S, get_dead)},
                        {"void set_dead(bool) property", asMETHOD(S, set_dead)},
                        {"qo_global_emitter@ get_global_emitter() property", asMETHOD(S, get_global_emitter)},
                    });
}
} // namespace

void RegisterParticleApi(asIScriptEngine* engine)
{
    CheckRegistration(engine->RegisterObjectType("qo_particle_engine", 0, asOBJ_REF), "qo_particle_engine");
    // Script handles to emitter slots are the slots' addresses, without reference counting.
    CheckRegistration(engine->RegisterObjectType("qo_particle_emitter", 0, asOBJ_REF | asOBJ_NOCOUNT),
                      "qo_particle_emitter");
    CheckRegistration(engine->RegisterObjectType("qo_global_emitter", 0, asOBJ_REF), "qo_global_emitter");
    CheckRegistration(engine->RegisterObjectType("qo_particle_type", 0, asOBJ_REF), "qo_particle_type");
    CheckRegistration(engine->RegisterObjectType("qo_fluid", 0, asOBJ_REF), "qo_fluid");
    // Each of these registrations may name any of the five types declared above, so they come
    // after all the declarations.
    RegisterParticleTypeProperties(engine);
    RegisterEngine(engine);
    RegisterEmitterSlot(engine);
    RegisterParticleDataMethods(engine);
    RegisterFluidMethods(engine);
}
