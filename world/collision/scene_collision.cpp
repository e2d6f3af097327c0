/*
 * Thin wrappers route script collision calls to the scene's shape grid, its prop picker and its
 * shared result list. A query call (GetCollisionRect or GetPropCollisionRect) fills that list, and
 * the index calls then read entries from whichever query ran last.
 */
#include "world/collision/scene_collision.h"

#include "world/collision/collision_shape.h"
#include "world/collision/prop_picking.h"
#include "world/scene/scene.h"

qo_collision_shape* AddCollision(qo_scene& scene, AngelScript::asIScriptObject* owner, const qo_rectangle& r,
                                 float dx, float dy, uint32_t type)
{
    qo_collision_shape* shape = qo_collision_shape::Create(owner, r, type);
    // When the shape cannot be created nothing enters the grid and the caller gets null.
    if (shape == nullptr)
    {
        return nullptr;
    }
    // The moved rectangle is set before Add, so the shape enters the grid already at its offset
    // place.
    shape->update_rectangle(r, dx, dy);
    scene.Collisions().Add(shape);
    return shape;
}

int32_t GetCollisionRect(qo_scene& scene, const qo_rectangle& q, uint32_t type)
{
    return scene.Collisions().Query(q, type, scene.CollisionResults());
}

int32_t GetPropCollisionRect(qo_scene& scene, const qo_rectangle& q)
{
    // The list is emptied here so the index calls cannot return entries left by an earlier query.
    if (scene.Segments() == nullptr)
    {
        scene.CollisionResults().Clear();
        return 0;
    }
    return PickProps(
        *scene.Segments(), scene.RenderScene(),
        [&scene](const qo_prop& prop) { return scene.GetPropSpriteRect(prop); }, scene.get_camera(), q,
        scene.CollisionResults());
}

AngelScript::asIScriptObject* GetCollisionIndex(qo_scene& scene, int32_t i)
{
    return scene.CollisionResults().Entity(i);
}

qo_prop* GetPropCollisionIndex(qo_scene& scene, int32_t i)
{
    return scene.CollisionResults().Prop(i);
}
