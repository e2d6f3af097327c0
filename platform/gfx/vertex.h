#pragma once

#include <cstdint>

namespace gfx
{
// The one vertex layout every draw uses: position (x, y, z, w) in clip space, then two free float4 slots
// (texture coordinates and colour by default; draw modes may carry their own data there).
struct Vertex
{
    float position[4];
    float texcoord0[4];
    float texcoord1[4];
};
static_assert(sizeof(Vertex) == 48, "the vertex buffer stride is 48 bytes");

// Vertex capacity of the dynamic buffer and quad capacity of the shared index buffer.
inline constexpr uint32_t kVertexCapacity = 0x100000;
inline constexpr uint32_t kQuadCapacity = kVertexCapacity / 4;
} // namespace gfx
