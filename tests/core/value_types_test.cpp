/*
 * Direct C++ tests of the maths and value-type helpers. They cover the FastSin/FastCos
 * approximation, rounding, min, max and lerp, angles and directions, colour packing and blending,
 * hue and HSL conversions through colour_xform, time splitting, rectangles, transforms, vectors
 * and segment intersection. Most tests are tables with an explicit tolerance, and several cases
 * feed NaN, infinities or huge values to check that results stay finite or clamp.
 */
#include "core/maths.h"
#include "core/value_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

// A float approximation of π, so points such as kPi / 2 are only as exact as a float allows; hence
// the 2e-6 tolerances.
constexpr float kPi = 3.14159265f;

TEST(FastSin, KnownPoints)
{
    struct Case
    {
        float radians;
        float expected;
    };
    // kPi / 4 expects 0.7078125, the approximation's own value rather than the true 0.7071, so
    // this table fixes FastSin's formula exactly. The ±5π/2 entries check that inputs outside one
    // period wrap.
    const Case cases[] = {
        {0.0f, 0.0f},        {kPi / 2, 1.0f},       {kPi, 0.0f},       {-kPi / 2, -1.0f},
        {kPi / 6, 0.5f},     {7 * kPi / 6, -0.5f},  {-kPi / 6, -0.5f}, {3 * kPi / 2, -1.0f},
        {5 * kPi / 2, 1.0f}, {-5 * kPi / 2, -1.0f}, {2 * kPi, 0.0f},   {kPi / 4, 0.7078125f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FastSin(c.radians), c.expected, 2e-6f) << c.radians;
    EXPECT_FLOAT_EQ(FastCos(0.0f), 1.0f);
    EXPECT_NEAR(FastCos(kPi), -1.0f, 2e-6f);
}

TEST(FastSin, StaysCloseToTheSineAndIsOddAndPeriodic)
{
    // The parabola with its 0.225 correction is within about 0.001 of the true sine everywhere.
    for (float x = -20.0f; x <= 20.0f; x += 0.01f)
    {
        ASSERT_NEAR(FastSin(x), std::sin(x), 0.0011f) << x;
        ASSERT_FLOAT_EQ(FastSin(-x), -FastSin(x)) << x;
        ASSERT_NEAR(FastCos(x), std::cos(x), 0.0011f) << x;
    }
    // Huge or odd inputs give finite numbers (or NaN for NaN) instead of an overflowing conversion.
    EXPECT_TRUE(std::isfinite(FastSin(1e20f)));
    // Past 2^23 half-turns every float is a whole number of them: the result is a zero.
    EXPECT_EQ(std::fabs(FastSin(3.0e7f)), 0.0f);
    EXPECT_TRUE(std::isfinite(FastSin(-3e9f)));
    EXPECT_TRUE(std::isnan(FastSin(std::numeric_limits<float>::quiet_NaN())));
}

TEST(Maths, RoundMinMaxLerp)
{
    struct Case
    {
        float in, out;
    };
    // Round moves halves away from zero: 2.5 gives 3, −2.5 gives −3 and 0.49 gives 0. −0.4 may
    // give −0, which EXPECT_EQ treats as equal to 0.
    for (const Case& c : {Case{2.5f, 3.0f}, Case{-2.5f, -3.0f}, Case{-0.4f, 0.0f}, Case{0.49f, 0.0f},
                          Case{1.5f, 2.0f}, Case{-1.5f, -2.0f}, Case{7.0f, 7.0f}})
        EXPECT_EQ(Round(c.in), c.out) << c.in;
    EXPECT_EQ(Min(1, 2), 1);
    EXPECT_EQ(Max(1, 2), 2);
    // With a NaN both answer the second argument, as their comparisons fail.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(Min(1, nan)));
    EXPECT_TRUE(std::isnan(Max(1, nan)));
    EXPECT_EQ(Min(nan, 1), 1);
    EXPECT_EQ(Max(nan, 1), 1);
    EXPECT_FLOAT_EQ(Lerp(10.0f, 20.0f, 0.25f), 12.5f);
    const camera c = Lerp(camera{0, 0, 1, 30}, camera{10, 20, 3, 60}, 0.5f);
    EXPECT_FLOAT_EQ(c.x, 5);
    EXPECT_FLOAT_EQ(c.zoom, 2);
    EXPECT_EQ(c.rotation, 0.0f);
}

TEST(Maths, AnglesAndDirections)
{
    struct Case
    {
        float x2, y2, angle;
    };
    // Angles are degrees clockwise from straight up, with y growing downwards: (1, 0) is 90, (0,
    // 1) is 180, (−1, 0) is −90, and (1, −1) is 45.
    for (const Case& c : {Case{0, -1, 0}, Case{1, 0, 90}, Case{0, 1, 180}, Case{-1, 0, -90}, Case{1, -1, 45}})
        EXPECT_NEAR(PointAngle(0, 0, c.x2, c.y2), c.angle, 1e-4f) << c.x2 << "," << c.y2;
    EXPECT_FLOAT_EQ(PointDistance(1, 1, 4, 5), 5.0f);
    // The same convention drives the lengthdir helpers: angle 0 points to (0, −10), 90 to (10, 0)
    // and 180 to (0, 10).
    EXPECT_NEAR(LengthdirY(10, 0), -10.0f, 1e-5f);
    EXPECT_NEAR(LengthdirX(10, 90), 10.0f, 1e-5f);
    EXPECT_NEAR(LengthdirX(10, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(LengthdirY(10, 180), 10.0f, 1e-5f);
    // A direction and its point angle agree.
    EXPECT_NEAR(PointAngle(0, 0, LengthdirX(5, 30), LengthdirY(5, 30)), 30.0f, 1e-3f);
}

TEST(Maths, BlendColoursPerChannel)
{
    // Per channel at 0.5: 0xFF and 0x00 give 127.5, truncated to 0x7F; 0x00 and 0x80 give 0x40;
    // 0x00 and 0x40 give 0x20.
    EXPECT_EQ(BlendColours(0xFF000000u, 0x00FF8040u, 0.5f), 0x7F7F4020u);
    EXPECT_EQ(BlendColours(0x12345678u, 0x9ABCDEF0u, 0.0f), 0x12345678u);
    EXPECT_EQ(BlendColours(0x12345678u, 0x9ABCDEF0u, 1.0f), 0x9ABCDEF0u);
    // Beyond 0..1 each channel keeps the low 8 bits of its truncated value: 2*255 - 0 = 510 -> 0xFE.
    EXPECT_EQ(BlendColours(0x00000000u, 0x000000FFu, 2.0f), 0x000000FEu);
    // Far outside the range nothing overflows.
    EXPECT_EQ(BlendColours(0x00000000u, 0x000000FFu, 1e30f), 0u);
}

TEST(ValueTypes, ColourConversions)
{
    // x, y, z and w map to red, green, blue and alpha, each clamped to 0..1 and scaled by 255 with
    // truncation. So 0.5 becomes 0x7F, and w = 0 gives alpha 0.
    EXPECT_EQ(ToColour({2, -1, 0.5f, 1}).argb, 0xFFFF007Fu);
    EXPECT_EQ(ToColour({1, 1, 1, 0}).argb, 0x00FFFFFFu);
    // The whole value is clamped, however far out of range; values that are not finite give 0.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        vec4 v;
        uint32_t argb;
    };
    // The last case shows truncation, not rounding: 0.999 × 255 = 254.7 gives 0xFE, 0.0039 × 255 =
    // 0.99 gives 0, 0.0041 × 255 = 1.05 gives 1, and 0.5 for alpha gives 0x7F.
    const Case cases[] = {
        {{300, 0, 0, 0}, 0x00FF0000u},
        {{1000, 0, -1000, 1}, 0xFFFF0000u},
        {{-1000, 1000, 1e30f, -1e30f}, 0x0000FFFFu},
        {{std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1}, 0xFF000000u},
        {{0.999f, 0.0039f, 0.0041f, 0.5f}, 0x7FFE0001u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ToColour(c.v).argb, c.argb) << c.v.x << " " << c.v.y << " " << c.v.z << " " << c.v.w;
    }
    const qo_colour c = ColourFromChannels(0x80, 0x10, 0x20, 0x30);
    EXPECT_EQ(c.argb, 0x80102030u);
    EXPECT_EQ(Alpha(c), 0x80);
    EXPECT_EQ(Red(c), 0x10);
    EXPECT_EQ(Green(c), 0x20);
    EXPECT_EQ(Blue(c), 0x30);
    const vec4 v = ToVec4(ColourFromWord(0xFF00FF33u));
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 1.0f);
    EXPECT_FLOAT_EQ(v.z, 0.2f);
    EXPECT_FLOAT_EQ(v.w, 1.0f);
}

TEST(ValueTypes, HueTables)
{
    struct HueCase
    {
        float r, g, b, hue;
    };
    // Hue is a fraction of a turn from the channel ratios, not their brightness. (0.6, 0.4, 0.2)
    // gives 1/12 like (1, 0.5, 0), because (g − b)/(max − min) is 0.5 in both. When two channels
    // tie for the largest, or all are equal, the table expects 0.
    const HueCase hues[] = {
        {1, 1, 0, 0},
        {1, 0.5f, 0, 1.0f / 12},
        {1, 0, 0, 0},
        {0, 1, 0, 1.0f / 3},
        {0, 0, 1, 2.0f / 3},
        {1, 0, 0.5f, 11.0f / 12},
        {0.5f, 1, 0, 0.25f},
        {0, 1, 0.5f, 5.0f / 12},
        {0.5f, 0, 1, 0.75f},
        {0, 0.5f, 1, 7.0f / 12},
        {0.3f, 0.3f, 0.3f, 0},
        {0, 1, 1, 0},
        {0.6f, 0.4f, 0.2f, 1.0f / 12},
    };
    for (const HueCase& c : hues)
        EXPECT_NEAR(HueFromRgb(c.r, c.g, c.b), c.hue, 1e-6f) << c.r << "," << c.g << "," << c.b;

    struct ColourCase
    {
        float hue;
        vec4 colour;
    };
    const ColourCase colours[] = {
        {0.0f, {1, 0, 0, 1}}, {1.0f, {1, 0, 0, 1}},         {1.0f / 6, {1, 1, 0, 1}},
        {0.5f, {0, 1, 1, 1}}, {1.0f / 12, {1, 0.5f, 0, 1}}, {5.0f / 6, {1, 0, 1, 1}},
    };
    for (const ColourCase& c : colours)
    {
        const vec4 got = ColourFromHue(c.hue);
        EXPECT_NEAR(got.x, c.colour.x, 1e-6f) << c.hue;
        EXPECT_NEAR(got.y, c.colour.y, 1e-6f) << c.hue;
        EXPECT_NEAR(got.z, c.colour.z, 1e-6f) << c.hue;
        EXPECT_NEAR(got.w, c.colour.w, 1e-6f) << c.hue;
    }
    for (float hue : {0.0f, 0.3f, 0.7f})
    {
        // The fourth component is pinned too: 0 for these whites and 0.5 for the dim green below,
        // unlike ColourFromHue, whose table always expects 1.
        const vec4 white = ColourFromHsl(hue, 0, 1);
        EXPECT_FLOAT_EQ(white.x, 1);
        EXPECT_FLOAT_EQ(white.y, 1);
        EXPECT_FLOAT_EQ(white.z, 1);
        EXPECT_FLOAT_EQ(white.w, 0);
    }
    const vec4 dim = ColourFromHsl(1.0f / 3, 1, 0.5f);
    EXPECT_NEAR(dim.x, 0, 1e-6f);
    EXPECT_NEAR(dim.y, 0.5f, 1e-6f);
    EXPECT_NEAR(dim.w, 0.5f, 1e-6f);
}

TEST(ValueTypes, ColourXformRoundTrips)
{
    // Aggregate order is colour, old_colour, r, g, b, h, s, l. For 0xFF8000 the expected hue is
    // (128/255)/6, since blue is 0 and red is the largest channel.
    colour_xform x{0x00FF8000u, 0x1234u, 0, 0, 0, 0, 0, 0};
    UpdateFromColour(x);
    EXPECT_EQ(x.colour, 0xFFFF8000u);
    EXPECT_EQ(x.old_colour, 0x1234u);
    EXPECT_FLOAT_EQ(x.l, 1.0f);
    EXPECT_FLOAT_EQ(x.s, 1.0f);
    EXPECT_NEAR(x.h, (128.0f / 255.0f) / 6.0f, 1e-6f);
    // Back through h, s, l: the same colour, truncated per channel.
    x.colour = 0;
    // Clearing colour first shows that UpdateFromHsl rebuilds it from h, s and l alone.
    UpdateFromHsl(x);
    EXPECT_EQ(x.colour, 0xFFFF8000u);

    colour_xform grey{0, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0};
    UpdateFromRgb(grey);
    EXPECT_EQ(grey.h, 0.0f);
    EXPECT_EQ(grey.s, 0.0f);
    EXPECT_FLOAT_EQ(grey.l, 0.5f);
    EXPECT_EQ(grey.colour, 0xFF7F7F7Fu);

    colour_xform black{0, 0, 0, 0, 0, 0, 0, 0};
    UpdateFromRgb(black);
    EXPECT_EQ(black.s, 0.0f);
    EXPECT_EQ(black.colour, 0xFF000000u);

    // Out-of-range channels clamp as to_colour does instead of wrapping.
    colour_xform loud{0, 0, 1000.0f, 0.0f, -1000.0f, 0, 0, 0};
    UpdateFromRgb(loud);
    EXPECT_EQ(loud.colour, 0xFFFF0000u);
    colour_xform bright{0, 0, 0, 0, 0, 0.0f, 1.0f, 1000.0f};
    UpdateFromHsl(bright);
    EXPECT_EQ(bright.colour, 0xFFFF0000u);
}

TEST(ValueTypes, TimeFromSeconds)
{
    struct Case
    {
        float seconds;
        std::uint32_t minutes, secs, millis;
    };
    // The fractions 0.5, 0.25 and 0.75 are exact in a float, so milliseconds come out exactly;
    // 3599.75 s splits into 59 min 59 s 750 ms.
    const Case cases[] = {
        {125.5f, 2, 5, 500}, {59.25f, 0, 59, 250}, {60.0f, 1, 0, 0}, {0.0f, 0, 0, 0}, {3599.75f, 59, 59, 750},
    };
    for (const Case& c : cases)
    {
        qo_time t{};
        SetTimeSeconds(t, c.seconds);
        EXPECT_EQ(t.minutes, c.minutes) << c.seconds;
        EXPECT_EQ(t.seconds, c.secs) << c.seconds;
        EXPECT_EQ(t.milliseconds, c.millis) << c.seconds;
    }
    // Nothing is checked here: both calls only have to return for an infinite and a hugely
    // negative input.
    qo_time huge{};
    SetTimeSeconds(huge, std::numeric_limits<float>::infinity());
    SetTimeSeconds(huge, -1e30f);
}

TEST(ValueTypes, Rectangles)
{
    const qo_rectangle r = RectangleFromSize(10, 20, 30, 40);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 60);
    EXPECT_EQ(Width(r), 30);
    EXPECT_EQ(Height(r), 40);
    struct Case
    {
        vec2 point;
        bool inside;
    };
    // Both corners count as inside; a point 0.01 past any one edge is outside.
    const Case cases[] = {
        {{10, 20}, true},      {{40, 60}, true},      {{25, 40}, true},      {{9.99f, 30}, false},
        {{20, 60.01f}, false}, {{40.01f, 20}, false}, {{20, 19.99f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPointInside(r, c.point), c.inside) << c.point.x << "," << c.point.y;
}

TEST(ValueTypes, TransformsAndVectors)
{
    EXPECT_FLOAT_EQ(TransformPoint(TransformFromPosition({5, 6}), {1, 2}).x, 6);
    // With a 90° turn and scales 2 and 3, the matrix becomes xx 0, xy 2, yx −3, yy 0. The expected
    // (10, 12) below means a point's x adds xx to x and xy to y: 10 + 0·1 and 10 + 2·1.
    const qo_transform turned = TransformFromPositionRotationScale({0, 0}, 90, 2, 3);
    EXPECT_NEAR(turned.matrix.xx, 0, 1e-6f);
    EXPECT_NEAR(turned.matrix.xy, 2, 1e-6f);
    EXPECT_NEAR(turned.matrix.yx, -3, 1e-6f);
    EXPECT_NEAR(turned.matrix.yy, 0, 1e-6f);
    // 90 degrees clockwise: a point to the right goes down (positive y), scaled by 2.
    const vec2 p = TransformPoint({{10, 10}, turned.matrix}, {1, 0});
    EXPECT_NEAR(p.x, 10, 1e-5f);
    EXPECT_NEAR(p.y, 12, 1e-5f);

    vec2 v{3, 4};
    Normalise(v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    // A vector this short is left unchanged rather than scaled to unit length.
    vec2 tiny{1e-8f, 0};
    Normalise(tiny);
    EXPECT_EQ(tiny.x, 1e-8f);
    EXPECT_EQ(Dot({1, 2}, {3, 4}), 11);
    EXPECT_EQ(LengthSquared(vec2{3, 4}), 25);
    EXPECT_EQ(LengthSquared(vec3{1, 2, 2}), 9);
    EXPECT_EQ(DistanceSquared({1, 1}, {4, 5}), 25);
    EXPECT_FLOAT_EQ(LineXAtY({0, 0}, {10, 20}, 5), 2.5f);
    EXPECT_FLOAT_EQ(LineYAtX({0, 0}, {10, 20}, 5), 10);
}

TEST(ValueTypes, SegmentIntersection)
{
    struct Case
    {
        const char* name;
        vec2 a1, a2, b1, b2;
        vec3 expected;
    };
    // z = −1 marks no intersection. Otherwise x and y give the crossing point and z its fraction
    // along a: (1, 1) on (0, 0)–(4, 4) is 0.25.
    const vec3 none{0, 0, -1};
    // A's end point and b's end point touching a count as hits. A shared end point, parallel or
    // collinear segments, and zero-length segments all give none.
    const Case cases[] = {
        {"crossing", {0, 0}, {2, 0}, {1, -1}, {1, 1}, {1, 0, 0.5f}},
        {"crossing at a quarter", {0, 0}, {4, 4}, {0, 2}, {2, 0}, {1, 1, 0.25f}},
        {"touching b's end on a", {0, 0}, {2, 0}, {1, 0}, {1, 5}, {1, 0, 0.5f}},
        {"touching a's end", {0, 0}, {2, 0}, {2, -1}, {2, 1}, {2, 0, 1.0f}},
        {"shared end point", {0, 0}, {2, 0}, {2, 0}, {3, 3}, none},
        {"both b ends above", {0, 0}, {2, 0}, {0, 1}, {2, 3}, none},
        {"crossing a's line beyond its end", {0, 0}, {2, 0}, {3, -1}, {3, 1}, none},
        {"crossing a's line before its start", {0, 0}, {2, 0}, {-1, -1}, {-1, 1}, none},
        {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, none},
        {"collinear overlapping", {0, 0}, {4, 0}, {1, 0}, {3, 0}, none},
        {"degenerate a", {1, 1}, {1, 1}, {0, 0}, {2, 2}, none},
        {"degenerate b", {0, 0}, {2, 2}, {1, 1}, {1, 1}, none},
    };
    for (const Case& c : cases)
    {
        const vec3 got = SegmentIntersection(c.a1, c.a2, c.b1, c.b2);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f) << c.name;
        EXPECT_NEAR(got.z, c.expected.z, 1e-5f) << c.name;
    }
}

} // namespace
