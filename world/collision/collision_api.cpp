/*
 * Exposes collision shapes and the scene's collision queries to AngelScript. The shape type is
 * registered as a reference type with four methods. The scene gets six methods backed by free
 * functions, registered with asCALL_CDECL_OBJFIRST, so the scene pointer comes first and each
 * wrapper forwards to the scene collision functions. Wrappers that take an entity handle release
 * it themselves.
 */
#include "world/collision/collision_api.h"

#include "core/registration_check.h"
#include "core/script_binding.h"
#include "world/collision/collision_shape.h"
#include "world/collision/scene_collision.h"
#include "world/entities/entity.h"
#include "world/props/prop.h"

using namespace AngelScript;

namespace
{
int32_t SceneCollisionRect(qo_scene* scene, const qo_rectangle& q, uint32_t type)
{
    return GetCollisionRect(*scene, q, type);
}

int32_t ScenePropCollisionRect(qo_scene* scene, const qo_rectangle& q)
{
    return GetPropCollisionRect(*scene, q);
}

// The shape belongs to the entity's script object; the entity's handle is released as every native that
// takes a handle does.
qo_collision_shape* SceneAddCollision(qo_scene* scene, qo_entity* entity, const qo_rectangle& r, float dx,
                                      float dy, uint32_t type)
{
    // A null entity gives a null owner.
    qo_collision_shape* shape =
        AddCollision(*scene, entity != nullptr ? entity->Object() : nullptr, r, dx, dy, type);
    if (entity != nullptr)
    {
        // A handle parameter arrives with a reference that the native must release once it is done
        // with the entity.
        entity->Release();
    }
    return shape;
}

// Only balances the entity handle's reference; the scene is not touched and the answer is always
// 0.
int32_t SceneRemoveCollision(qo_scene*, qo_entity* entity, uint32_t)
{
    if (entity != nullptr)
    {
        entity->Release();
    }
    return 0;
}

asIScriptObject* SceneCollisionIndex(qo_scene* scene, int32_t i)
{
    return GetCollisionIndex(*scene, i);
}

qo_prop* ScenePropCollisionIndex(qo_scene* scene, int32_t i)
{
    return GetPropCollisionIndex(*scene, i);
}

} // namespace

void RegisterCollisionShapeApi(asIScriptEngine* engine)
{
    const char* type = "qo_collision_shape";
    CheckRegistration(engine->RegisterObjectType(type, 0, asOBJ_REF), type);
    // AngelScript reference types need AddRef and Release behaviours before scripts can hold
    // handles to them.
    RegisterRefCounting<qo_collision_shape>(engine, type);
    // With the `property` keyword, set_type and get_type appear to scripts as one property named
    // `type`.
    const ScriptMethod methods[] = {
        {"void update_rectangle(const qo_rectangle &in, float, float)",
         asMETHOD(qo_collision_shape, update_rectangle)},
        {"void set_type(uint) property", asMETHOD(qo_collision_shape, set_type)},
        {"uint get_type() property", asMETHOD(qo_collision_shape, get_type)},
        {"void remove()", asMETHOD(qo_collision_shape, remove)},
    };
    RegisterMethods(engine, type, methods);
}

void RegisterCollisionQueryApi(asIScriptEngine* engine)
{
    // The `property` keyword on the int-taking getters makes them indexed properties, read in
    // scripts as collision_index[i] and prop_collision_index[i].
    const ScriptMethod methods[] = {
        {"int32 get_collision_rect(const qo_rectangle &in, uint)", asFUNCTION(SceneCollisionRect),
         asCALL_CDECL_OBJFIRST},
        {"int32 get_prop_collision_rect(const qo_rectangle &in)", asFUNCTION(ScenePropCollisionRect),
         asCALL_CDECL_OBJFIRST},
        {"qo_collision_shape@ add_collision(qo_entity@, const qo_rectangle &in, float, float, uint)",
         asFUNCTION(SceneAddCollision), asCALL_CDECL_OBJFIRST},
        {"int32 remove_collision(qo_entity@, uint)", asFUNCTION(SceneRemoveCollision), asCALL_CDECL_OBJFIRST},
        {"entity_base@ get_collision_index(int) property", asFUNCTION(SceneCollisionIndex),
         asCALL_CDECL_OBJFIRST},
        {"qo_prop@ get_prop_collision_index(int) property", asFUNCTION(ScenePropCollisionIndex),
         asCALL_CDECL_OBJFIRST},
    };
    // qo_scene must already be registered, or these declarations fail the registration check.
    RegisterMethods(engine, "qo_scene", methods);
}
