#pragma once

#include <cstdint>

// The small value types that the engine and its scripts share. Each is a plain aggregate of 32-bit
// fields (no constructors, trivially copyable) so that engine records embed them and scripts read and
// write their fields in place.

struct vec2
{
    float x, y;
};

struct vec3
{
    float x, y, z;
};

struct vec4
{
    float x, y, z, w;
};

// Maps (x, y) to (xx*x + yx*y, xy*x + yy*y).
struct matrix2x2
{
    float xx, xy, yx, yy;
};

struct qo_transform
{
    vec2 position;
    matrix2x2 matrix;
};

struct qo_rectangle
{
    float top, left, bottom, right;
};

// One word 0xAARRGGBB: blue in the lowest byte, alpha in the highest.
struct qo_colour
{
    std::uint32_t argb;
};

struct qo_time
{
    std::uint32_t minutes, seconds, milliseconds;
};

// Converts between a packed colour, r/g/b and hue/saturation/brightness (all 0..1).
struct colour_xform
{
    std::uint32_t colour;
    std::uint32_t old_colour;
    float r, g, b;
    float h, s, l;
};

struct camera
{
    float x, y, zoom, rotation;
};

static_assert(sizeof(vec2) == 8 && sizeof(vec3) == 12 && sizeof(vec4) == 16);
static_assert(sizeof(matrix2x2) == 16 && sizeof(qo_transform) == 24 && sizeof(qo_rectangle) == 16);
static_assert(sizeof(qo_colour) == 4 && sizeof(qo_time) == 12 && sizeof(colour_xform) == 32);
static_assert(sizeof(camera) == 16);

// Component-wise arithmetic.
inline vec2 operator+(vec2 a, vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
inline vec2 operator-(vec2 a, vec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
inline vec2 operator*(vec2 a, float f)
{
    return {a.x * f, a.y * f};
}
inline vec3 operator+(vec3 a, vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline vec3 operator-(vec3 a, vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline vec3 operator*(vec3 a, float f)
{
    return {a.x * f, a.y * f, a.z * f};
}
inline vec4 operator+(vec4 a, vec4 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline vec4 operator-(vec4 a, vec4 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline vec4 operator*(vec4 a, float f)
{
    return {a.x * f, a.y * f, a.z * f, a.w * f};
}

float Length(vec2 v);
float Length(vec3 v);
float Length(vec4 v);
float Dot(vec2 a, vec2 b);
float LengthSquared(vec2 v);
float LengthSquared(vec3 v);
float DistanceSquared(vec2 a, vec2 b);
// Divides by the length when it exceeds 1e-7; shorter vectors stay as they are.
void Normalise(vec2& v);

// Script angles are degrees; the sines take radians.
inline constexpr float kDegreesToRadians = 0.017453292f;

// The engine's parabolic sine of an angle in radians; drawing, particles, collision and audio rely on
// its exact values, so it is not the runtime sine.
float FastSin(float radians);
float FastCos(float radians);

vec2 TransformPoint(const qo_transform& transform, vec2 point);
// Rotation in degrees, then scale along each axis.
matrix2x2 MatrixFromRotationScale(float rotationDegrees, float scaleX, float scaleY);
qo_transform TransformFromPosition(vec2 position);
qo_transform TransformFromPositionRotationScale(vec2 position, float rotationDegrees, float scaleX,
                                                float scaleY);

float LineXAtY(vec2 p1, vec2 p2, float y);
float LineYAtX(vec2 p1, vec2 p2, float x);
// Where segment a1-a2 meets segment b1-b2: (x, y, t) with t the fraction along a; (0, 0, -1) for none
// (degenerate or parallel segments, shared end points, or no crossing).
vec3 SegmentIntersection(vec2 a1, vec2 a2, vec2 b1, vec2 b2);

// (x, y, width, height) to left = x, top = y, right = x + width, bottom = y + height.
qo_rectangle RectangleFromSize(float x, float y, float width, float height);
float Width(const qo_rectangle& rect);
float Height(const qo_rectangle& rect);
// Edges included.
bool IsPointInside(const qo_rectangle& rect, vec2 point);

qo_colour ColourFromWord(std::uint32_t argb);
qo_colour ColourFromChannels(std::uint8_t alpha, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
std::uint8_t Alpha(qo_colour c);
std::uint8_t Red(qo_colour c);
std::uint8_t Green(qo_colour c);
std::uint8_t Blue(qo_colour c);
// x = red, y = green, z = blue, w = alpha; each *255, truncated, taken as 16-bit signed, clamped 0..255.
qo_colour ToColour(vec4 v);
vec4 ToVec4(qo_colour c);

void SetTimeSeconds(qo_time& time, float seconds);

float HueFromRgb(float r, float g, float b);
vec4 ColourFromHue(float hue);
vec4 ColourFromHsl(float h, float s, float l);
void UpdateFromColour(colour_xform& xform);
void UpdateFromRgb(colour_xform& xform);
void UpdateFromHsl(colour_xform& xform);
