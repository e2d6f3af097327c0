#pragma once

#include "core/value_types.h"

#include <cstdint>

// The scripts' global maths. Angles are degrees, 0 pointing up (negative y), growing clockwise.

float Lerp(float a, float b, float t);
vec2 Lerp(const vec2& a, const vec2& b, float t);
vec3 Lerp(const vec3& a, const vec3& b, float t);
qo_rectangle Lerp(const qo_rectangle& a, const qo_rectangle& b, float t);
// x, y and zoom; the result's rotation is 0.
camera Lerp(const camera& a, const camera& b, float t);

// Nearest integer, halves away from zero.
float Round(float x);
float Min(float a, float b);
float Max(float a, float b);
// Per 8-bit channel of two 0xAARRGGBB words.
std::uint32_t BlendColours(std::uint32_t c0, std::uint32_t c1, float t);

float PointDistance(float x1, float y1, float x2, float y2);
// -180 to 180.
float PointAngle(float x1, float y1, float x2, float y2);
float LengthdirX(float length, float directionDegrees);
float LengthdirY(float length, float directionDegrees);

// What the hardware's float-to-int conversion gives: truncation toward zero, with values outside the
// 32-bit range (and NaN) becoming INT32_MIN, instead of undefined behaviour.
std::int32_t TruncateToInt32(float value);
