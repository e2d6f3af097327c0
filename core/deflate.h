#pragma once

#include <cstdint>

// One deflate call over `size` bytes (zlib stream, window 15, memory level 8, default strategy) into a
// memory-pool buffer that deflateBound sizes, so the call always has room, then into one of the size
// used. Null when zlib fails; else the buffer (give it back with PoolFree) and its size in `outSize`.
uint8_t* DeflateToPool(const void* bytes, uint32_t size, int level, uint32_t& outSize);
