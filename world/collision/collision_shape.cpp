/*
 * Shapes live in pool memory: Create builds one there with placement new, and the last Release
 * leaves the grid, runs the destructor and hands the memory back. The owner is never referenced.
 * Only its weak-reference flag is held, from the constructor to the destructor, and Owner reads
 * that flag on each query.
 */
#include "world/collision/collision_shape.h"

#include "core/memory_pool.h"
#include "world/collision/collision_grid.h"

#include <new>

using namespace AngelScript;

qo_collision_shape* qo_collision_shape::Create(asIScriptObject* owner, const qo_rectangle& rectangle,
                                               uint32_t type)
{
    void* memory = PoolAlloc(sizeof(qo_collision_shape));
    if (memory == nullptr)
    {
        // An exhausted pool makes Create return null.
        return nullptr;
    }
    return new (memory) qo_collision_shape(owner, rectangle, type);
}

qo_collision_shape::qo_collision_shape(asIScriptObject* owner, const qo_rectangle& rectangle, uint32_t type)
    : type_(type), owner_(owner), rectangle_(rectangle)
{
    if (owner_ != nullptr)
    {
        ownerGone_ = owner_->GetWeakRefFlag();
        if (ownerGone_ != nullptr)
        {
            ownerGone_->AddRef();
        }
        else
        {
            // An object that cannot be watched is not kept at all.
            owner_ = nullptr;
        }
    }
}

qo_collision_shape::~qo_collision_shape()
{
    if (ownerGone_ != nullptr)
    {
        ownerGone_->Release();
    }
}

void qo_collision_shape::Release()
{
    if (--refCount_ != 0)
    {
        return;
    }
    // The grid holds raw pointers, so the shape leaves it before its memory is freed.
    remove();
    // Built with placement new, so the destructor is called by hand and the memory goes back
    // through PoolFree, not delete.
    this->~qo_collision_shape();
    PoolFree(this);
}

void qo_collision_shape::update_rectangle(const qo_rectangle& r, float dx, float dy)
{
    // Fields run top, left, bottom, right: r {0, 0, 10, 10} with dx 5 and dy 2 becomes {2, 5, 12,
    // 15}.
    rectangle_ = {r.top + dy, r.left + dx, r.bottom + dy, r.right + dx};
}

void qo_collision_shape::remove()
{
    if (grid_ != nullptr)
    {
        grid_->Remove(this);
    }
}

asIScriptObject* qo_collision_shape::Owner() const
{
    // A null flag also covers a shape made without an owner.
    return ownerGone_ != nullptr && !ownerGone_->Get() ? owner_ : nullptr;
}
