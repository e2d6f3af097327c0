#pragma once

#include "graphics/render_primitive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct RenderLayer;

inline constexpr uint32_t kChunkSlots = 16;
inline constexpr uint32_t kChunkCount = 4095;

// Sixteen primitive slots of one bucket; chunks of a bucket are chained through next.
struct PrimitiveChunk
{
    PrimitiveChunk* next = nullptr;
    uint32_t count = 0;
    RenderLayer* layer = nullptr;
    RenderPrimitive slots[kChunkSlots];
};

// Chunks allocated once and handed out in order; Reset gives them all back at once.
class PrimitivePool
{
public:
    explicit PrimitivePool(uint32_t chunkCount = kChunkCount);
    // The next free chunk with count 0 and no link, or null when the pool is used up.
    PrimitiveChunk* Take();
    void Reset() { freeHead_ = 0; }
    uint32_t Capacity() const { return uint32_t(chunks_.size()); }
    uint32_t Taken() const { return uint32_t(freeHead_); }

private:
    std::vector<PrimitiveChunk> chunks_;
    size_t freeHead_ = 0;
};
