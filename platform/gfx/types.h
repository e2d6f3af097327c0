#pragma once

#include <cstdint>

namespace gfx
{
// Texel formats: 32-bit words 0xAARRGGBB. X8R8G8B8 ignores the stored alpha and reads it as 1.
enum class Format : uint32_t
{
    A8R8G8B8,
    X8R8G8B8,
};

enum class RenderState : uint32_t
{
    Lighting,
    CullMode,
    ZEnable,
    ZWriteEnable,
    ZFunc,
    StencilEnable,
    MultisampleAntialias,
    AlphaBlendEnable,
    SrcBlend,
    DestBlend,
};

// Values for the states that take more than on/off.
inline constexpr uint32_t kCullNone = 1;
inline constexpr uint32_t kCmpLess = 2;
inline constexpr uint32_t kCmpLessEqual = 4;
inline constexpr uint32_t kBlendOne = 2;
inline constexpr uint32_t kBlendInvSrcAlpha = 6;

// Clear flags, combinable.
inline constexpr uint32_t kClearTarget = 1;
inline constexpr uint32_t kClearZBuffer = 2;
inline constexpr uint32_t kClearStencil = 4;

struct Caps
{
    bool hardwareVertexProcessing = false;
};

// Back buffer of the given size, presented with the given swap interval.
struct PresentParams
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t swapInterval = 1;
    bool hardwareVertexProcessing = false;
};

const char* RenderStateName(RenderState state);
} // namespace gfx
