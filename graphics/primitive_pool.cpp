/*
 * Allocates every chunk up front with all slots initialised, then hands chunks out in index order.
 */
#include "graphics/primitive_pool.h"

PrimitivePool::PrimitivePool(uint32_t chunkCount) : chunks_(chunkCount)
{
    for (PrimitiveChunk& chunk : chunks_)
    {
        for (RenderPrimitive& slot : chunk.slots)
        {
            slot.Init();
        }
    }
}

PrimitiveChunk* PrimitivePool::Take()
{
    if (freeHead_ >= chunks_.size())
    {
        return nullptr;
    }
    PrimitiveChunk* chunk = &chunks_[freeHead_++];
    // A chunk handed out again after Reset still holds its old count and link, so both are cleared
    // here.
    chunk->count = 0;
    chunk->next = nullptr;
    return chunk;
}
