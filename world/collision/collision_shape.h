#pragma once

#include "core/value_types.h"

#include <angelscript.h>

#include <cstdint>

class CollisionGrid;

// A rectangle of a scripts' shape type that an entity registers with its scene; the scene's collision
// queries hand back the shape's owner. Reference counted, from the memory pool.
//
// The owner, the entity's script object, is watched through its weak-reference flag rather than held:
// the entity's object usually holds its shapes, and a shape that outlives its entity answers null
// instead of a freed object.
class qo_collision_shape
{
public:
    static constexpr uint32_t kResultKind = 4;

    // A shape with one reference for the caller, in no grid.
    static qo_collision_shape* Create(AngelScript::asIScriptObject* owner, const qo_rectangle& rectangle,
                                      uint32_t type);

    qo_collision_shape(const qo_collision_shape&) = delete;
    qo_collision_shape& operator=(const qo_collision_shape&) = delete;

    void AddRef() { ++refCount_; }
    // At zero the shape leaves its grid and goes back to the pool.
    void Release();
    uint32_t RefCount() const { return refCount_; }

    // The rectangle becomes r moved by (dx, dy).
    void update_rectangle(const qo_rectangle& r, float dx, float dy);
    uint32_t get_type() const { return type_; }
    void set_type(uint32_t type) { type_ = type; }
    // Leaves the grid; the shape itself lives on while it is held.
    void remove();

    // The owner's script object while it is alive, with no reference added; null once it is gone.
    AngelScript::asIScriptObject* Owner() const;
    const qo_rectangle& Rectangle() const { return rectangle_; }
    CollisionGrid* Grid() const { return grid_; }

private:
    friend class CollisionGrid;

    qo_collision_shape(AngelScript::asIScriptObject* owner, const qo_rectangle& rectangle, uint32_t type);
    ~qo_collision_shape();

    uint32_t refCount_ = 1;
    CollisionGrid* grid_ = nullptr;
    uint32_t type_;
    AngelScript::asIScriptObject* owner_;
    AngelScript::asILockableSharedBool* ownerGone_ = nullptr;
    qo_rectangle rectangle_;
};
