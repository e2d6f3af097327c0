/*
 * Keeps the scene's collision shapes in a flat list of raw pointers and answers rectangle queries
 * by a linear scan. Each shape points back to its grid, so Add, Remove and Clear keep both sides
 * in step. A shape's own remove() goes through Remove, and its Release calls remove() before
 * freeing it. Query fills a CollisionResultList with the owners of matching shapes.
 */
#include "world/collision/collision_grid.h"

#include "world/collision/collision_results.h"
#include "world/collision/collision_shape.h"

#include <algorithm>

bool IntervalsOverlap(float s0, float s1, float q0, float q1)
{
    // Shape [0, 10] against query [10, 20]: 10 < 10 fails, neither 10 >= 20 nor 0 >= 10 holds, and
    // 10 > 10 fails, so there is no overlap; query [5, 8] passes the first clause.
    return (s0 <= q0 && q0 < s1) || ((s1 >= q1 || s0 >= q0) && q1 > s0) || (q1 >= s1 && s1 > q0);
}

CollisionGrid::CollisionGrid()
{
    // Capacity only; the list stays empty until shapes are added.
    slots_.reserve(64);
}

CollisionGrid::~CollisionGrid()
{
    Clear();
}

void CollisionGrid::Add(qo_collision_shape* shape)
{
    if (shape == nullptr)
    {
        return;
    }
    // Leaving any old grid first, this one included, keeps a shape from sitting in two slots or
    // two grids.
    shape->remove();
    shape->grid_ = this;
    const auto empty = std::find(slots_.begin(), slots_.end(), nullptr);
    if (empty != slots_.end())
    {
        *empty = shape;
    }
    else
    {
        slots_.push_back(shape);
    }
}

void CollisionGrid::Remove(qo_collision_shape* shape)
{
    std::replace(slots_.begin(), slots_.end(), shape, static_cast<qo_collision_shape*>(nullptr));
    // The back-link is cleared only if it names this grid, so a shape already moved elsewhere
    // keeps its new link.
    if (shape != nullptr && shape->grid_ == this)
    {
        shape->grid_ = nullptr;
    }
}

void CollisionGrid::Clear()
{
    for (qo_collision_shape* shape : slots_)
    {
        if (shape != nullptr)
        {
            // Detaching keeps a later remove() on the shape from reaching this grid after it is
            // cleared or destroyed.
            shape->grid_ = nullptr;
        }
    }
    slots_.clear();
}

int32_t CollisionGrid::Query(const qo_rectangle& query, uint32_t type, CollisionResultList& results) const
{
    results.Clear();
    for (const qo_collision_shape* shape : slots_)
    {
        // Once the list is full, later matching shapes are dropped.
        if (results.Full())
        {
            break;
        }
        if (shape == nullptr || shape->get_type() != type)
        {
            continue;
        }
        const qo_rectangle& r = shape->Rectangle();
        // A shape whose entity is gone has nobody to report.
        AngelScript::asIScriptObject* owner = shape->Owner();
        // Shapes whose owner is null or gone are skipped even when they overlap.
        if (owner != nullptr && IntervalsOverlap(r.left, r.right, query.left, query.right) &&
            IntervalsOverlap(r.top, r.bottom, query.top, query.bottom))
        {
            results.AddEntity(owner);
        }
    }
    return results.Count();
}
