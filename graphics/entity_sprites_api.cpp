/*
 * Binds the sprite types to AngelScript. qo_sprite_builder is a reference type made by a factory.
 * qo_entity_sprites is a plain value type whose constructor runs in engine-provided memory. Both
 * take their sprite manager from qo_entity_sprites::DefaultManager when created. RegisterSpriteApi
 * registers the builder, then the entity type, then the global set functions.
 */
#include "graphics/entity_sprites_api.h"

#include "core/pod_type_registration.h"
#include "core/script_binding.h"
#include "graphics/entity_sprites.h"
#include "graphics/sprite_builder.h"
#include "graphics/sprite_manager_api.h"
#include "script/engine_api.h"

#include <new>
#include <string>

using namespace AngelScript;

namespace
{
qoSpriteBuilder* BuilderFactory(const std::string& name)
{
    // Each script construction allocates a new builder. Its lifetime then follows the reference
    // counting registered below.
    return new qoSpriteBuilder(qo_entity_sprites::DefaultManager(), name);
}

void ConstructEntitySprites(void* memory)
{
    // Placement new on the memory the engine hands in, then Construct. The manager is therefore
    // fixed when the script value is created, and plain copies carry the same pointer.
    auto* sprites = new (memory) qo_entity_sprites();
    sprites->Construct(qo_entity_sprites::DefaultManager());
}

// These accept and ignore their arguments, so scripts calling add_sprite, update_sprite or
// remove_sprite still compile and run. The object arrives last because of asCALL_CDECL_OBJLAST.
void DoNothing(const std::string&, float, qo_entity_sprites*) {}
void RemoveNothing(const std::string&, qo_entity_sprites*) {}

void RegisterBuilder(asIScriptEngine* engine)
{
    const char* type = "qo_sprite_builder";
    // A size of 0 goes with the asOBJ_REF flag, since the engine never allocates these itself.
    CheckRegistration(engine->RegisterObjectType(type, 0, asOBJ_REF), type);
    RegisterBehaviours(engine, type,
                       {{asBEHAVE_FACTORY, "qo_sprite_builder@ f(const string &in)",
                         asFUNCTION(BuilderFactory), asCALL_CDECL}});
    RegisterRefCounting<qoSpriteBuilder>(engine, type);
    const ScriptMethod methods[] = {
        {"void set_path(const string &in) property", asMETHOD(qoSpriteBuilder, SetPath)},
        {"void add(int, int, const string &in)", asMETHOD(qoSpriteBuilder, Add)},
        {"void add_force_length(int, int, const string &in, uint)",
         asMETHOD(qoSpriteBuilder, AddForceLength)},
        {"void add_tile(int)", asMETHOD(qoSpriteBuilder, AddTile)},
        {"void add_filth()", asMETHOD(qoSpriteBuilder, AddFilth)},
        {"void build()", asMETHOD(qoSpriteBuilder, Build)},
    };
    RegisterMethods(engine, type, methods);
}

void RegisterEntitySprites(asIScriptEngine* engine)
{
    const char* type = "qo_entity_sprites";
    RegisterPodType<qo_entity_sprites>(engine, type);
    RegisterBehaviours(
        engine, type,
        {{asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(ConstructEntitySprites), asCALL_CDECL_OBJLAST}});
    // Declarations marked property become accessors. set_buffer lets scripts assign a buffer name,
    // and the get_ ones taking a string act as indexed properties, read as tile_count["set"].
    const ScriptMethod methods[] = {
        {"void cache(const string &in)", asMETHOD(qo_entity_sprites, Cache)},
        {"void add_sprite_set(const string &in, float)", asMETHOD(qo_entity_sprites, AddSpriteSet)},
        {"void set_buffer(const string &in) property", asMETHOD(qo_entity_sprites, SetBuffer)},
        {"uint get_tile_count(const string &in) property", asMETHOD(qo_entity_sprites, GetTileCount)},
        {"uint get_sprite_count(const string &in) property", asMETHOD(qo_entity_sprites, GetSpriteCount)},
        {"uint get_palette_count(const string &in) property", asMETHOD(qo_entity_sprites, GetPaletteCount)},
        {"int get_animation_length(const string &in) property",
         asMETHOD(qo_entity_sprites, GetAnimationLength)},
        {"qo_rectangle get_sprite_rect(const string &in, uint)", asMETHOD(qo_entity_sprites, GetSpriteRect)},
        {"string get_sprite_name(const string &in, uint)", asMETHOD(qo_entity_sprites, GetSpriteName)},
        {"void draw(qo_render_scene@, uint, uint, const string &in, uint, uint, float, float, float, float, "
         "float, uint)",
         asMETHOD(qo_entity_sprites, Draw)},
        {"void draw_trail_sprite(qo_render_scene@, const string &in, uint, uint, float, float, float, float, "
         "float, float, float, float)",
         asMETHOD(qo_entity_sprites, DrawTrailSprite)},
    };
    RegisterMethods(engine, type, methods);
    // A separate call because these are free functions using asCALL_CDECL_OBJLAST, not member
    // methods.
    RegisterMethods(
        engine, type,
        {
            {"void add_sprite(const string &in, float)", asFUNCTION(DoNothing), asCALL_CDECL_OBJLAST},
            {"void update_sprite(const string &in, float)", asFUNCTION(DoNothing), asCALL_CDECL_OBJLAST},
            {"void remove_sprite(const string &in)", asFUNCTION(RemoveNothing), asCALL_CDECL_OBJLAST},
        });
}
} // namespace

void RegisterSpriteApi(asIScriptEngine* engine)
{
    RegisterBuilder(engine);
    RegisterEntitySprites(engine);
    RegisterSpriteSetFunctions(engine);
}
