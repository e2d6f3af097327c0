#pragma once

#include "platform/gfx/vertex.h"

#include <cstdint>

using RenderVertex = gfx::Vertex;

// Key flags (bits 24-31 of a primitive's key).
inline constexpr uint32_t kKeyScreenSpace = 0x01;  // the camera transform is not applied
inline constexpr uint32_t kKeyScreenMapped = 0x02; // TEXCOORD0 follows the clip position
inline constexpr uint32_t kKeyTinted = 0x08;       // the colour is not plain white
inline constexpr uint32_t kKeyTranslucent = 0x10;  // drawn in the blended back-to-front pass

// Draw modes (bits 16-23 of a key).
inline constexpr uint8_t kModeFlatColour = 0;
inline constexpr uint8_t kModeMain = 1;
inline constexpr uint8_t kModeMainNoFilter = 2;
inline constexpr uint8_t kModePlainQuad = 9;
inline constexpr uint8_t kModeDitheredGradient = 10;
inline constexpr uint8_t kModeTrailBegin = 150;
inline constexpr uint8_t kModeTrailSprite = 151;
inline constexpr uint8_t kModeTrailEnd = 152;
inline constexpr uint8_t kModeGlass = 250;
inline constexpr uint8_t kModeBlur = 253;
inline constexpr uint8_t kModeComposition = 254;

inline constexpr uint32_t kDefaultFogWord = 0x00FFFFFF;

inline constexpr uint32_t MakeKey(uint16_t texture, uint8_t mode, uint8_t flags)
{
    return uint32_t(texture) | uint32_t(mode) << 16 | uint32_t(flags) << 24;
}
inline constexpr uint16_t KeyTexture(uint32_t key)
{
    return uint16_t(key & 0xFFFF);
}
inline constexpr uint8_t KeyMode(uint32_t key)
{
    return uint8_t((key >> 16) & 0xFF);
}
inline constexpr uint8_t KeyFlags(uint32_t key)
{
    return uint8_t(key >> 24);
}

// Position and 2 x 2 matrix: a point (u, v) goes to (px + u a + v c, py + u b + v d).
struct QuadTransform
{
    float px = 0.0f;
    float py = 0.0f;
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
};

// One queued quad. Vertices follow the unit square's corners (-0.5, -0.5), (0.5, -0.5), (0.5, 0.5),
// (-0.5, 0.5).
struct RenderPrimitive
{
    RenderPrimitive* link; // next primitive in the renderer's frame list
    uint32_t cell;         // sprite quads: the page / sprite-buffer cell they sample; else 0
    uint32_t key;          // texture index, draw mode, flags
    uint32_t fog;          // fog word, ARGB
    RenderVertex vertices[4];

    // Link, cell and key 0, fog word 0x00FFFFFF, z and w of the positions 0.
    void Init();
    // Stores key and fog word, writes the colour into TEXCOORD1 of every vertex, and sets the tinted and
    // translucent flags as the colour and the draw mode call for.
    void SetColour(uint32_t colour, uint32_t newKey, uint32_t fogWord);
    // The unit square through the transform: z 0, w 1, TEXCOORD0 the corners (0,0) (1,0) (1,1) (0,1),
    // TEXCOORD1 (1, 1, 1, 1).
    void SetQuad(const QuadTransform& transform);

    bool IsTranslucent() const { return (KeyFlags(key) & kKeyTranslucent) != 0; }
};

// The transform of a box of width w and height h centred on (x, y), rotated by degrees.
QuadTransform BoxTransform(float x, float y, float w, float h, float degrees);
