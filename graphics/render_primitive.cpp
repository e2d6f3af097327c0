/*
 * Builds the vertices of a queued quad. Init sets fixed defaults, and SetQuad writes positions and
 * texture coordinates from a QuadTransform and resets TEXCOORD1 to white. SetColour then writes
 * the colour and key flags, so it must run after SetQuad for the colour to stay. BoxTransform
 * makes the transform for a rotated box.
 */
#include "graphics/render_primitive.h"

#include "core/value_types.h"

namespace
{
constexpr float kCornerU[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
constexpr float kCornerV[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
} // namespace

void RenderPrimitive::Init()
{
    link = nullptr;
    cell = 0;
    key = 0;
    fog = kDefaultFogWord;
    for (RenderVertex& vertex : vertices)
    {
        vertex.position[2] = 0.0f;
        vertex.position[3] = 0.0f;
    }
}

void RenderPrimitive::SetColour(uint32_t colour, uint32_t newKey, uint32_t fogWord)
{
    key = newKey;
    fog = fogWord;
    // 1 / 255, mapping each colour byte 0-255 onto 0.0-1.0.
    const float scale = 0.003921569f;
    const float r = float((colour >> 16) & 0xFF) * scale;
    const float g = float((colour >> 8) & 0xFF) * scale;
    const float b = float(colour & 0xFF) * scale;
    const uint32_t alpha = colour >> 24;
    const float a = float(alpha) * scale;
    for (RenderVertex& vertex : vertices)
    {
        vertex.texcoord1[0] = r;
        vertex.texcoord1[1] = g;
        vertex.texcoord1[2] = b;
        vertex.texcoord1[3] = a;
    }
    const bool textured = KeyMode(key) != kModeFlatColour;
    uint32_t flags = 0;
    // Pure white on a textured mode needs no tint and is translucent only with partial alpha. Any
    // other colour is tinted and is translucent unless it is opaque on a textured mode, so
    // flat-colour quads are always marked translucent.
    if ((colour & 0xFFFFFF) == 0xFFFFFF && textured)
    {
        if (alpha != 255)
        {
            flags |= kKeyTranslucent;
        }
    }
    else
    {
        flags |= kKeyTinted;
        if (!(alpha == 255 && textured))
        {
            flags |= kKeyTranslucent;
        }
    }
    // The flags go into the top byte; any flag bits already in newKey are kept.
    key |= flags << 24;
}

void RenderPrimitive::SetQuad(const QuadTransform& transform)
{
    for (int i = 0; i < 4; ++i)
    {
        RenderVertex& vertex = vertices[i];
        const float u = kCornerU[i];
        const float v = kCornerV[i];
        vertex.position[0] = transform.px + u * transform.a + v * transform.c;
        vertex.position[1] = transform.py + u * transform.b + v * transform.d;
        vertex.position[2] = 0.0f;
        vertex.position[3] = 1.0f;
        vertex.texcoord0[0] = u + 0.5f;
        vertex.texcoord0[1] = v + 0.5f;
        vertex.texcoord0[2] = 0.0f;
        vertex.texcoord0[3] = 0.0f;
        for (float& channel : vertex.texcoord1)
        {
            channel = 1.0f;
        }
    }
}

QuadTransform BoxTransform(float x, float y, float w, float h, float degrees)
{
    // co is the cosine of the angle, taken as the sine of 90 degrees minus it; si is the sine of
    // the negated angle, both in radians.
    const float co = FastSin(1.5707963f - degrees * 0.017453292f);
    const float si = FastSin(-degrees * 0.017453292f);
    QuadTransform transform;
    transform.px = x;
    transform.py = y;
    transform.a = co * w;
    transform.b = -(si * w);
    transform.c = si * h;
    transform.d = co * h;
    return transform;
}
