/*
 * Implements the maths on the shared value types: the engine's parabolic sine and cosine, 2x2
 * transforms, segment crossing, rectangles, packed colours and their hue, saturation and
 * brightness forms. Float-to-byte and float-to-word conversions pass through guarded truncations,
 * so NaN or out-of-range input still yields a defined value. Each of colour_xform's three Update
 * functions recomputes the other forms from the one it names, and each leaves the packed colour
 * opaque.
 */
#include "core/value_types.h"

#include "core/maths.h"

#include <algorithm>
#include <cmath>

namespace
{
} // namespace

float Length(vec2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}
float Length(vec3 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
float Length(vec4 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}
float Dot(vec2 a, vec2 b)
{
    return a.x * b.x + a.y * b.y;
}
float LengthSquared(vec2 v)
{
    return v.x * v.x + v.y * v.y;
}
float LengthSquared(vec3 v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
float DistanceSquared(vec2 a, vec2 b)
{
    return LengthSquared(b - a);
}

void Normalise(vec2& v)
{
    const float length = Length(v);
    // A zero or near-zero vector is left as it is rather than divided into infinities or NaN.
    if (length > 1e-7f)
    {
        v.x /= length;
        v.y /= length;
    }
}

float FastSin(float radians)
{
    // 0.31830987 is 1/pi, so t counts half-turns. k is the nearest whole half-turn and r the
    // remainder in -0.5..0.5. Each half-turn flips the sine's sign, which is what odd records.
    const float t = radians * 0.31830987f;
    float r;
    bool odd;
    if (std::fabs(t) < 8388608.0f)
    {
        // Below 2^23 the rounding (floor(t + 0.5), or ceil(t - 0.5) below zero) is an exact integer
        // truncation, which needs no library call.
        const std::int32_t k =
            t >= 0.0f ? static_cast<std::int32_t>(t + 0.5f) : -static_cast<std::int32_t>(0.5f - t);
        r = t - static_cast<float>(k);
        odd = (k & 1) != 0;
    }
    else
    {
        // Huge angles and NaN: the same steps, with the parity taken without an overflowing conversion.
        const float n = t >= 0.0f ? std::floor(t + 0.5f) : std::ceil(t - 0.5f);
        r = t - n;
        // Floats at or above 2^24 are all even integers, so taking the parity as even beyond the
        // int64 range keeps it right.
        odd = std::fabs(n) < 9.2e18f && (static_cast<std::int64_t>(n) & 1) != 0;
    }
    // The first line is a parabola through 0 at r = 0 and ±1 at r = ±0.5, and the second corrects
    // it towards the true sine. For pi/6, r = 1/6 and y = 0.5556, and then 0.225 * (0.3086 -
    // 0.5556) + 0.5556 gives 0.5000.
    float y = 4.0f * r * (1.0f - std::fabs(r));
    y = 0.225f * (y * std::fabs(y) - y) + y;
    return odd ? -y : y;
}

float FastCos(float radians)
{
    // Cosine is the sine a quarter-turn ahead.
    return FastSin(radians + 1.5707963f);
}

vec2 TransformPoint(const qo_transform& transform, vec2 point)
{
    const matrix2x2& m = transform.matrix;
    // The position is added after the matrix, so it is neither rotated nor scaled.
    return {m.xx * point.x + m.yx * point.y + transform.position.x,
            m.xy * point.x + m.yy * point.y + transform.position.y};
}

matrix2x2 MatrixFromRotationScale(float rotationDegrees, float scaleX, float scaleY)
{
    const float c = FastCos(rotationDegrees * kDegreesToRadians);
    const float s = FastSin(rotationDegrees * kDegreesToRadians);
    // The braces follow the field order xx, xy, yx, yy. At 90 degrees and unit scale, c is about 0
    // and s about 1, so (1, 0) maps to about (0, 1).
    return {c * scaleX, s * scaleX, -s * scaleY, c * scaleY};
}

qo_transform TransformFromPosition(vec2 position)
{
    return {position, {1.0f, 0.0f, 0.0f, 1.0f}};
}

qo_transform TransformFromPositionRotationScale(vec2 position, float rotationDegrees, float scaleX,
                                                float scaleY)
{
    return {position, MatrixFromRotationScale(rotationDegrees, scaleX, scaleY)};
}

float LineXAtY(vec2 p1, vec2 p2, float y)
{
    // Needs p1.y != p2.y. For (0, 0) to (2, 4) at y = 2 the result is 0 + 2 / 4 * 2 = 1.
    return p1.x + (p2.x - p1.x) / (p2.y - p1.y) * (y - p1.y);
}
float LineYAtX(vec2 p1, vec2 p2, float x)
{
    return p1.y + (p2.y - p1.y) / (p2.x - p1.x) * (x - p1.x);
}

namespace
{
bool Same(vec2 a, vec2 b)
{
    return a.x == b.x && a.y == b.y;
}
} // namespace

vec3 SegmentIntersection(vec2 a1, vec2 a2, vec2 b1, vec2 b2)
{
    const vec3 none{0.0f, 0.0f, -1.0f};
    if (Same(a1, a2) || Same(b1, b2) || Same(a1, b1) || Same(a1, b2) || Same(a2, b1) || Same(a2, b2))
        return none;
    const vec2 d = a2 - a1;
    const float length = Length(d);
    const vec2 u{d.x / length, d.y / length};
    const vec2 r1 = b1 - a1;
    const vec2 r2 = b2 - a1;
    // These put b's ends into a frame along a. Each side is the signed distance from a's line (the
    // cross product with the unit direction), and each along is the distance along that line from
    // a1.
    const float side1 = u.x * r1.y - u.y * r1.x;
    const float side2 = u.x * r2.y - u.y * r2.x;
    const float along1 = u.x * r1.x + u.y * r1.y;
    const float along2 = u.x * r2.x + u.y * r2.y;
    // Both ends strictly on one side means b never reaches a's line. An end lying exactly on the
    // line (side 0) still passes.
    if ((side1 < 0.0f && side2 < 0.0f) || (side1 > 0.0f && side2 > 0.0f))
        return none;
    // Both on a's line (collinear): there is no single crossing, and the division below would give NaN.
    if (side2 == side1)
        return none;
    // Interpolates along to the point where side is 0. For a from (0, 0) to (4, 0) and b from (1,
    // -1) to (1, 3), side is -1 and 3 and along is 1 and 1, so c = 1 and the result is (1, 0,
    // 0.25).
    const float c = (along1 - along2) * side2 / (side2 - side1) + along2;
    // The test is negated so that a NaN c is also refused.
    if (!(c >= 0.0f && c <= length))
        return none;
    return {a1.x + c * u.x, a1.y + c * u.y, c / length};
}

qo_rectangle RectangleFromSize(float x, float y, float width, float height)
{
    // The braces follow the field order top, left, bottom, right.
    return {y, x, y + height, x + width};
}

float Width(const qo_rectangle& rect)
{
    return rect.right - rect.left;
}
float Height(const qo_rectangle& rect)
{
    return rect.bottom - rect.top;
}

bool IsPointInside(const qo_rectangle& rect, vec2 point)
{
    // A rectangle whose right is less than its left, or whose bottom is less than its top,
    // contains no point.
    return rect.left <= point.x && point.x <= rect.right && rect.top <= point.y && point.y <= rect.bottom;
}

qo_colour ColourFromWord(std::uint32_t argb)
{
    return {argb};
}

qo_colour ColourFromChannels(std::uint8_t alpha, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return {(std::uint32_t(alpha) << 24) | (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | blue};
}

std::uint8_t Alpha(qo_colour c)
{
    return static_cast<std::uint8_t>(c.argb >> 24);
}
std::uint8_t Red(qo_colour c)
{
    return static_cast<std::uint8_t>(c.argb >> 16);
}
std::uint8_t Green(qo_colour c)
{
    return static_cast<std::uint8_t>(c.argb >> 8);
}
std::uint8_t Blue(qo_colour c)
{
    return static_cast<std::uint8_t>(c.argb);
}

namespace
{
// The whole scaled value is clamped: taking it as 16 bits first would wrap 1000 to 0 and -1000 to 255.
std::uint8_t ChannelByte(float value)
{
    // NaN and infinities give 0. Otherwise 0.5 gives 127.5, truncated to 127, and 2.0 clamps to
    // 255.
    if (!std::isfinite(value))
        return 0;
    return static_cast<std::uint8_t>(std::clamp(value * 255.0f, 0.0f, 255.0f));
}
} // namespace

qo_colour ToColour(vec4 v)
{
    return ColourFromChannels(ChannelByte(v.w), ChannelByte(v.x), ChannelByte(v.y), ChannelByte(v.z));
}

vec4 ToVec4(qo_colour c)
{
    return {Red(c) / 255.0f, Green(c) / 255.0f, Blue(c) / 255.0f, Alpha(c) / 255.0f};
}

namespace
{
// Hardware-like float to unsigned conversion for the time fields: through a 64-bit integer, low 32 bits.
std::uint32_t TruncateToUint32(float value)
{
    // The negated test also sends NaN to 0. Negative values wrap, so -1.0 gives 0xFFFFFFFF.
    if (!(value > -9.2e18f && value < 9.2e18f))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}
} // namespace

void SetTimeSeconds(qo_time& time, float seconds)
{
    // 0.016666668 is 1/60. For 125.5 seconds: minutes 2, then rest 125.5 - 120 = 5.5, seconds 5
    // and milliseconds 500.
    time.minutes = TruncateToUint32(seconds * 0.016666668f);
    const float rest = seconds - std::trunc(seconds * 0.016666668f) * 60.0f;
    time.seconds = TruncateToUint32(rest);
    time.milliseconds = TruncateToUint32((rest - std::trunc(rest)) * 1000.0f);
}

float HueFromRgb(float r, float g, float b)
{
    // Removing the minimum and then dividing by the new maximum leaves the top channel at 1 and
    // the lowest at 0. The middle channel then places the hue between two neighbouring hues.
    const float m = std::min({r, g, b});
    r -= m;
    g -= m;
    b -= m;
    const float top = std::max({r, g, b});
    if (!(top > 0.0f))
        return 0.0f;
    r /= top;
    g /= top;
    b /= top;
    // Each sector blends between the hues of its two neighbouring primaries and secondaries.
    auto blend = [](float x, float from, float to) { return (1.0f - x) * from + x * to; };
    if (r > g && r > b)
        return b > g ? blend(b, 1.0f, 0.8333333f) : blend(g, 0.0f, 0.16666667f);
    if (g > r && g > b)
        return r > b ? blend(r, 0.33333334f, 0.16666667f) : blend(b, 0.33333334f, 0.5f);
    if (b > r && b > g)
        return r > g ? blend(r, 0.6666667f, 0.8333333f) : blend(g, 0.6666667f, 0.5f);
    return 0.0f;
}

namespace
{
constexpr std::uint32_t kHueTable[6] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u,
                                        0xFF00FFFFu, 0xFF0000FFu, 0xFFFF00FFu};

float MixChannel(std::uint32_t c0, std::uint32_t c1, int shift, float f)
{
    const float a = static_cast<float>((c0 >> shift) & 0xFF);
    const float b = static_cast<float>((c1 >> shift) & 0xFF);
    return ((1.0f - f) * a + f * b) / 255.0f;
}
} // namespace

vec4 ColourFromHue(float hue)
{
    // k is the sixth of the circle and f the fraction through it, so hue 1/12 gives k 0 and f 0.5.
    // The % 6 wraps hue 1.0 back to the first table entry.
    const std::uint32_t k = TruncateToUint32(hue * 6.0f);
    const float f = hue * 6.0f - static_cast<float>(k);
    const std::uint32_t c0 = kHueTable[k % 6];
    const std::uint32_t c1 = kHueTable[(k + 1) % 6];
    return {MixChannel(c0, c1, 16, f), MixChannel(c0, c1, 8, f), MixChannel(c0, c1, 0, f),
            MixChannel(c0, c1, 24, f)};
}

vec4 ColourFromHsl(float h, float s, float l)
{
    const vec4 q = ColourFromHue(h);
    // s mixes from 1 towards the hue colour and l scales the result, so s 0 gives the grey (l, l,
    // l).
    return {((1.0f - s) + q.x * s) * l, ((1.0f - s) + q.y * s) * l, ((1.0f - s) + q.z * s) * l, q.w * s * l};
}

void UpdateFromRgb(colour_xform& xform)
{
    xform.h = HueFromRgb(xform.r, xform.g, xform.b);
    xform.l = std::max({xform.r, xform.g, xform.b});
    // For r 1, g 0.5, b 0 this gives l 1 and s 1.
    xform.s = xform.l > 0.0f ? 1.0f - std::min({xform.r, xform.g, xform.b}) / xform.l : 0.0f;
    // Alpha is packed as 0 and then forced to 0xFF.
    xform.colour = ToColour({xform.r, xform.g, xform.b, 0.0f}).argb | 0xFF000000u;
}

void UpdateFromHsl(colour_xform& xform)
{
    const vec4 c = ColourFromHsl(xform.h, xform.s, xform.l);
    xform.r = c.x;
    xform.g = c.y;
    xform.b = c.z;
    xform.colour = ToColour(c).argb | 0xFF000000u;
}

void UpdateFromColour(colour_xform& xform)
{
    // Only red, green and blue are read; UpdateFromRgb then replaces the alpha byte with 0xFF when
    // it repacks colour.
    xform.r = static_cast<float>((xform.colour >> 16) & 255) / 255.0f;
    xform.g = static_cast<float>((xform.colour >> 8) & 255) / 255.0f;
    xform.b = static_cast<float>(xform.colour & 255) / 255.0f;
    UpdateFromRgb(xform);
}
