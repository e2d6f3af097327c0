/*
 * Implements the scripts' maths helpers. These are linear blends for scalars, vectors, rectangles,
 * cameras and packed colours, plus rounding and the angle and distance helpers that share the
 * up-is-0, clockwise degree convention. Colour blending goes through TruncateToInt32, so its
 * channel values follow that function's rules.
 */
#include "core/maths.h"

#include <cmath>

float Lerp(float a, float b, float t)
{
    // At t = 0 this gives a exactly, and at t = 1 it gives b exactly. A t outside 0..1
    // extrapolates.
    return (1.0f - t) * a + t * b;
}

vec2 Lerp(const vec2& a, const vec2& b, float t)
{
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)};
}

vec3 Lerp(const vec3& a, const vec3& b, float t)
{
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}

qo_rectangle Lerp(const qo_rectangle& a, const qo_rectangle& b, float t)
{
    return {Lerp(a.top, b.top, t), Lerp(a.left, b.left, t), Lerp(a.bottom, b.bottom, t),
            Lerp(a.right, b.right, t)};
}

camera Lerp(const camera& a, const camera& b, float t)
{
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.zoom, b.zoom, t), 0.0f};
}

float Round(float x)
{
    // Example: 2.5 gives 3, and -2.5 gives -3.
    return x >= 0.0f ? std::floor(x + 0.5f) : std::ceil(x - 0.5f);
}
float Min(float a, float b)
{
    return b > a ? a : b;
}
float Max(float a, float b)
{
    return a > b ? a : b;
}

std::int32_t TruncateToInt32(float value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also takes the
    // INT32_MIN path. 2147483648 is exactly 2^31 as a float.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

std::uint32_t BlendColours(std::uint32_t c0, std::uint32_t c1, float t)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float a = static_cast<float>((c0 >> shift) & 0xFF);
        const float b = static_cast<float>((c1 >> shift) & 0xFF);
        // Truncates toward zero, so blending 0x00 and 0xFF at t = 0.5 gives 127. A result outside
        // 0..255 keeps only its low 8 bits.
        const auto channel = static_cast<std::uint32_t>(TruncateToInt32((1.0f - t) * a + t * b)) & 0xFFu;
        result |= channel << shift;
    }
    return result;
}

float PointDistance(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

float PointAngle(float x1, float y1, float x2, float y2)
{
    // atan2(dx, -dy) measures from the up direction: a target straight above gives 0, and one to
    // the right gives 90. The factor turns radians into degrees.
    return std::atan2(x2 - x1, y1 - y2) * 57.295784f;
}

float LengthdirX(float length, float directionDegrees)
{
    return std::sin(directionDegrees * kDegreesToRadians) * length;
}

float LengthdirY(float length, float directionDegrees)
{
    // Negated because 0 degrees points to negative y. For example, LengthdirY(10, 0) is -10, while
    // LengthdirX(10, 90) is 10.
    return -std::cos(directionDegrees * kDegreesToRadians) * length;
}
