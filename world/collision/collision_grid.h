#pragma once

#include "core/value_types.h"

#include <cstdint>
#include <vector>

class qo_collision_shape;
class CollisionResultList;

// Whether shape interval [s0, s1] and query interval [q0, q1] overlap. A query starting on the shape's
// first edge overlaps it; one ending where the shape starts, or starting where it ends, does not.
bool IntervalsOverlap(float s0, float s1, float q0, float q1);

// The scene's store of live collision shapes: one list of slots, a removed shape leaving an empty slot
// that the next added shape takes. The list holds no references: a shape leaves it when it is removed or
// released. Clearing or destroying the grid detaches every shape it holds.
class CollisionGrid
{
public:
    CollisionGrid();
    ~CollisionGrid();
    CollisionGrid(const CollisionGrid&) = delete;
    CollisionGrid& operator=(const CollisionGrid&) = delete;

    // Into the first empty slot, else at the end; a shape in another grid leaves that one first.
    void Add(qo_collision_shape* shape);
    // Empties every slot that holds the shape and detaches it.
    void Remove(qo_collision_shape* shape);
    void Clear();

    // Refills `results` with the owners of the shapes of `type` that overlap `query`, in slot order, while
    // the list has room; returns the count.
    int32_t Query(const qo_rectangle& query, uint32_t type, CollisionResultList& results) const;

    const std::vector<qo_collision_shape*>& Slots() const { return slots_; }

private:
    std::vector<qo_collision_shape*> slots_;
};
