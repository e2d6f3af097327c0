/*
 * Registers the qo_scene script type and its methods with the AngelScript engine in two passes.
 * RegisterEntityApi declares qo_scene as a garbage-collected reference type with its factory and
 * collector behaviours, the entity and prop types, and the render, layer, star, filth-change and
 * prepared-list methods; RegisterSceneApi then adds tile, level-stats, streaming and level-control
 * methods to the same type by name, so it must run second. Methods taking an entity or prop handle
 * go through free wrappers that forward to the scene and then release the script's handle, because
 * the scene methods only borrow it.
 */
#include "world/scene/scene_api.h"

#include "core/registration_check.h"
#include "core/script_binding.h"
#include "graphics/renderer.h"
#include "script/engine_globals.h"
#include "script/script_host.h"
#include "world/collision/collision_api.h"
#include "world/drawing/scene_drawing_api.h"
#include "world/entities/entity.h"
#include "world/entities/entity_api.h"
#include "world/filth/filth_api.h"
#include "world/level_control/level_control_api.h"
#include "world/props/prop.h"
#include "world/props/prop_api.h"
#include "world/replay/replay_types_api.h"
#include "world/replay/scene_replay_api.h"
#include "world/scene/scene.h"
#include "world/scene/scene_registry.h"
#include "world/segments/level_stats_api.h"
#include "world/tile_queries/tile_collision_api.h"
#include "world/tiles/tile_info_api.h"

#include <string>

using namespace AngelScript;

namespace
{
// A scene made outside a script call finds no active context, so its engine stays null: it is
// never reported to the collector and its Services carry no engine for full collections.
qo_scene* SceneFactory(uint32_t layers, uint32_t subLayers, const std::string& name)
{
    asIScriptContext* context = asGetActiveContext();
    asIScriptEngine* engine = context != nullptr ? context->GetEngine() : nullptr;
    qo_scene::Services services;
    services.renderer = g_renderer;
    services.spriteManager = g_sprite_manager;
    services.scriptHost = g_script_host;
    services.audio = g_audio;
    services.engine = engine;
    auto* scene = new qo_scene(services, layers, subLayers, name);
    if (engine != nullptr)
    {
        // The lookup by name relies on RegisterEntityApi having registered qo_scene before any
        // script could reach this factory.
        engine->NotifyGarbageCollectorOfNewObject(scene, engine->GetTypeInfoByName("qo_scene"));
    }
    // The scene is recorded whether or not an engine was found.
    RecordScene(name, scene);
    return scene;
}

// The methods that take a handle release it, as every native taking a handle does.
template <typename T> void ReleaseHandle(T* handle)
{
    // A script may pass a null handle; the scene methods return early on null as well, so nothing
    // is released.
    if (handle != nullptr)
    {
        handle->Release();
    }
}

// add_entity takes its own reference when it lists the entity, so the release afterwards leaves
// the list's reference. When the entity is already in this scene or the list is full, no reference
// is taken and only the caller's is dropped.
void AddEntity(qo_scene* scene, qo_entity* entity, int32_t unlisted)
{
    scene->add_entity(entity, unlisted);
    ReleaseHandle(entity);
}

// remove_entity holds its own reference across its work, so this release, made after it returns,
// cannot free the entity in the middle of the removal.
void RemoveEntity(qo_scene* scene, qo_entity* entity)
{
    scene->remove_entity(entity);
    ReleaseHandle(entity);
}

// add_entity_streaming takes the scene list, pending list and uid map references it needs before
// this release drops the script's handle.
void AddEntityStreaming(qo_scene* scene, qo_entity* entity, bool persist)
{
    scene->add_entity_streaming(entity, persist);
    ReleaseHandle(entity);
}

// The prop handle is released only after add_prop has stored or moved it.
void AddProp(qo_scene* scene, qo_prop* prop)
{
    scene->add_prop(prop);
    ReleaseHandle(prop);
}

void RemoveProp(qo_scene* scene, qo_prop* prop)
{
    scene->remove_prop(prop);
    ReleaseHandle(prop);
}
} // namespace

// entity_base and qo_scene are declared before the entity and prop types and the method tables,
// whose declarations name them (get_prepared_element returns entity_base@, the factory returns
// qo_scene@).
void RegisterEntityApi(asIScriptEngine* engine)
{
    // The replay value types come first: the scene's replay methods use them.
    RegisterReplayTypes(engine);
    CheckRegistration(engine->RegisterInterface("entity_base"), "entity_base");
    const char* type = "qo_scene";
    // asOBJ_GC requires the type to register the collector behaviours (reference counting, GC
    // flag, enumeration, release-all); RegisterCollectedBehaviours adds them together with the
    // factory.
    CheckRegistration(engine->RegisterObjectType(type, 0, asOBJ_REF | asOBJ_GC), type);
    RegisterEntityTypes(engine);
    RegisterPropType(engine);
    RegisterCollectedBehaviours<qo_scene>(engine, type, "qo_scene@ f(uint, uint, const string &in)",
                                          asFUNCTION(SceneFactory));

    RegisterCollisionShapeApi(engine);
    RegisterCollisionQueryApi(engine);

    // Entries marked property are accessors: a script writing scene.layer_scale[2] = 0.5 calls
    // set_layer_scale(2, 0.5), and scene.prepared_element[i] calls get_prepared_element(i).
    const ScriptMethod methods[] = {
        {"void set_layer_scale(uint, float) property", asMETHOD(qo_scene, set_layer_scale)},
        {"float get_layer_scale(uint) property", asMETHOD(qo_scene, get_layer_scale)},
        {"void set_layer_fog(uint, uint) property", asMETHOD(qo_scene, set_layer_fog)},
        {"void set_layer_visible(uint, bool) property", asMETHOD(qo_scene, set_layer_visible)},
        {"float get_star_scale_top() property", asMETHOD(qo_scene, get_star_scale_top)},
        {"float get_star_scale_middle() property", asMETHOD(qo_scene, get_star_scale_middle)},
        {"float get_star_scale_bottom() property", asMETHOD(qo_scene, get_star_scale_bottom)},
        {"float get_star_gradient_middle() property", asMETHOD(qo_scene, get_star_gradient_middle)},
        {"void set_star_scale_top(float) property", asMETHOD(qo_scene, set_star_scale_top)},
        {"void set_star_scale_middle(float) property", asMETHOD(qo_scene, set_star_scale_middle)},
        {"void set_star_scale_bottom(float) property", asMETHOD(qo_scene, set_star_scale_bottom)},
        {"void set_star_gradient_middle(float) property", asMETHOD(qo_scene, set_star_gradient_middle)},
        {"qo_audio_scene@ get_audio_scene() property", asMETHOD(qo_scene, get_audio_scene)},
        {"qo_render_scene@ get_render_scene() property", asMETHOD(qo_scene, get_render_scene)},
        {"qo_fluid@ get_fluid_wind() property", asMETHOD(qo_scene, get_fluid_wind)},
        {"void set_particle_engine(qo_particle_engine@) property", asMETHOD(qo_scene, set_particle_engine)},
        {"int32 get_filth_change_count() property", asMETHOD(qo_scene, get_filth_change_count)},
        {"int32 get_filth_change_index(int) property", asMETHOD(qo_scene, get_filth_change_index)},
        {"vec2 get_filth_change_position(int) property", asMETHOD(qo_scene, get_filth_change_position)},
        {"camera get_camera() property", asMETHOD(qo_scene, get_camera)},
        {"void set_camera(camera) property", asMETHOD(qo_scene, set_camera)},
        {"int prepare_all()", asMETHOD(qo_scene, prepare_all)},
        {"int prepare_step()", asMETHOD(qo_scene, prepare_step)},
        {"int prepare_draw()", asMETHOD(qo_scene, prepare_draw)},
        {"entity_base@ get_prepared_element(int) property", asMETHOD(qo_scene, get_prepared_element)},
    };
    RegisterMethods(engine, type, methods);
    // These are free functions, so asCALL_CDECL_OBJFIRST passes the scene as their first
    // parameter.
    RegisterMethods(engine, type,
                    {
                        {"void add_prop(qo_prop@)", asFUNCTION(AddProp), asCALL_CDECL_OBJFIRST},
                        {"void remove_prop(qo_prop@)", asFUNCTION(RemoveProp), asCALL_CDECL_OBJFIRST},
                        {"void add_entity(qo_entity@, int)", asFUNCTION(AddEntity), asCALL_CDECL_OBJFIRST},
                        {"void remove_entity(qo_entity@)", asFUNCTION(RemoveEntity), asCALL_CDECL_OBJFIRST},
                    });
    RegisterSceneDrawingApi(engine);
}

// Adds to the qo_scene type registered by RegisterEntityApi. tile_info and level_stats are
// registered before the table below, whose declarations use them.
void RegisterSceneApi(asIScriptEngine* engine)
{
    RegisterTileCollisionApi(engine);
    RegisterTileInfoType(engine);
    RegisterFilthApi(engine);
    RegisterLevelStatsType(engine);
    // set_tile is overloaded, so asMETHODPR names each version by its parameter list; asMETHOD
    // cannot choose between overloads.
    const ScriptMethod methods[] = {
        {"void update()", asMETHOD(qo_scene, update)},
        {"void process_pending()", asMETHOD(qo_scene, process_pending)},
        {"void set_segment_level_uid(int, int, uint)", asMETHOD(qo_scene, set_segment_level_uid)},
        {"uint get_segment_level_uid(int, int)", asMETHOD(qo_scene, get_segment_level_uid)},
        {"level_stats get_level_stats(uint) property", asMETHOD(qo_scene, get_level_stats)},
        {"void set_tile(int, int, uint, bool, int16, uint8, uint8, uint8)",
         asMETHODPR(qo_scene, set_tile,
                    (int32_t, int32_t, uint32_t, bool, int16_t, uint8_t, uint8_t, uint8_t), void)},
        {"void set_tile(int, int, uint, tile_info)",
         asMETHODPR(qo_scene, set_tile, (int32_t, int32_t, uint32_t, tile_info), void)},
        {"tile_info get_tile(int, int, uint)", asMETHOD(qo_scene, get_tile)},
        {"int prepare_step_initialise()", asMETHOD(qo_scene, prepare_step_initialise)},
        {"int prepare_step_stream_out()", asMETHOD(qo_scene, prepare_step_stream_out)},
        {"entity_base@ get_entity_by_uid(uint) property", asMETHOD(qo_scene, get_entity_by_uid)},
    };
    RegisterMethods(engine, "qo_scene", methods);
    // Wrapped like the other handle-taking methods so the script's handle is released after the
    // scene has taken its own references.
    RegisterMethods(engine, "qo_scene",
                    {{"void add_entity_streaming(qo_entity@, bool)", asFUNCTION(AddEntityStreaming),
                      asCALL_CDECL_OBJFIRST}});
    RegisterLevelControlApi(engine);
    RegisterSceneReplayApi(engine);
}
