/*
 * Exposes the tile collision queries to AngelScript as methods of the script type qo_scene, each
 * returning tile_collision by value. Each wrapper builds a fresh TileQuery over the scene's
 * segments and forwards its four coordinates unchanged. RegisterTileCollisionApi registers
 * tile_collision as a plain value type with its fields at their C++ offsets, then attaches the
 * five query methods to qo_scene, so that type must already be registered.
 */
#include "world/tile_queries/tile_collision_api.h"

#include "core/pod_type_registration.h"
#include "core/registration_check.h"
#include "core/script_binding.h"
#include "world/scene/scene.h"
#include "world/tile_queries/tile_query.h"

#include <cstddef>

using namespace AngelScript;

namespace
{
TileQuery QueryOf(qo_scene* scene)
{
    // TileQuery holds only a pointer and a float, so building one per call costs little; the
    // scene's side collision factor becomes the bulge that curves the horizontal sweeps' front.
    return TileQuery(scene->Segments(), qo_scene::kSideCollisionFactor);
}

// The scene comes first because the methods are registered with asCALL_CDECL_OBJFIRST, which
// passes the script object ahead of the four floats.
tile_collision CollisionRight(qo_scene* scene, float x1, float y1, float x2, float y2)
{
    return QueryOf(scene).CollisionRight(x1, y1, x2, y2);
}
tile_collision CollisionLeft(qo_scene* scene, float x1, float y1, float x2, float y2)
{
    return QueryOf(scene).CollisionLeft(x1, y1, x2, y2);
}
tile_collision CollisionRoof(qo_scene* scene, float x1, float y1, float x2, float y2)
{
    return QueryOf(scene).CollisionRoof(x1, y1, x2, y2);
}
tile_collision CollisionGround(qo_scene* scene, float x1, float y1, float x2, float y2)
{
    return QueryOf(scene).CollisionGround(x1, y1, x2, y2);
}
tile_collision RayCastTiles(qo_scene* scene, float x1, float y1, float x2, float y2)
{
    return QueryOf(scene).RayCast(x1, y1, x2, y2);
}
} // namespace

void RegisterTileCollisionApi(asIScriptEngine* engine)
{
    const char* type = "tile_collision";
    RegisterPodType<tile_collision>(engine, type);
    // Each script property points at the offset of the same C++ field, so scripts read the struct
    // the queries fill; side has no entry here, which keeps it hidden from scripts.
    const ScriptProperty properties[] = {
        {"int x", offsetof(tile_collision, x)},
        {"int y", offsetof(tile_collision, y)},
        {"float outside_x", offsetof(tile_collision, outside_x)},
        {"float outside_y", offsetof(tile_collision, outside_y)},
        {"int type", offsetof(tile_collision, type)},
        {"int angle", offsetof(tile_collision, angle)},
        {"bool is_solid", offsetof(tile_collision, is_solid)},
    };
    RegisterProperties(engine, type, properties);

    const ScriptMethod methods[] = {
        {"tile_collision ray_cast_tiles(float,float,float,float)", asFUNCTION(RayCastTiles),
         asCALL_CDECL_OBJFIRST},
        {"tile_collision collision_ground(float,float,float,float)", asFUNCTION(CollisionGround),
         asCALL_CDECL_OBJFIRST},
        {"tile_collision collision_left(float,float,float,float)", asFUNCTION(CollisionLeft),
         asCALL_CDECL_OBJFIRST},
        {"tile_collision collision_right(float,float,float,float)", asFUNCTION(CollisionRight),
         asCALL_CDECL_OBJFIRST},
        {"tile_collision collision_roof(float,float,float,float)", asFUNCTION(CollisionRoof),
         asCALL_CDECL_OBJFIRST},
    };
    // The declarations above are parsed by the engine, so their return and parameter types must
    // match the wrappers' C++ signatures.
    RegisterMethods(engine, "qo_scene", methods);
}
