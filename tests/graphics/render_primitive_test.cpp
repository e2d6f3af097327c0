/*
 * Checks RenderPrimitive's per-quad setup. Init resets the fields a queued primitive reuses.
 * SetColour derives the tinted and translucent key flags from the colour and draw mode, and writes
 * the colour into every vertex. SetQuad maps a unit square through a BoxTransform into positions
 * and texture coordinates. BoxTransform's rotation is checked on its matrix alone.
 */
#include "graphics/render_primitive.h"

#include <gtest/gtest.h>

namespace
{
TEST(RenderPrimitive, InitClearsLinkKeyAndDepth)
{
    RenderPrimitive primitive;
    // Every field is set to a non-default value so that each reset by Init is visible.
    primitive.link = &primitive;
    primitive.cell = 9;
    primitive.key = 7;
    primitive.fog = 1;
    for (auto& v : primitive.vertices)
    {
        v.position[2] = 5;
        v.position[3] = 5;
    }
    primitive.Init();
    EXPECT_EQ(primitive.link, nullptr);
    EXPECT_EQ(primitive.cell, 0u);
    EXPECT_EQ(primitive.key, 0u);
    // Init leaves fog at 0x00FFFFFF rather than zero, and clears only z and w of each vertex
    // position.
    EXPECT_EQ(primitive.fog, 0x00FFFFFFu);
    for (const auto& v : primitive.vertices)
    {
        EXPECT_EQ(v.position[2], 0.0f);
        EXPECT_EQ(v.position[3], 0.0f);
    }
}

TEST(RenderPrimitive, SetColourFlagsFollowColourAndDrawMode)
{
    struct Case
    {
        uint8_t mode;
        uint32_t colour;
        uint8_t flags;
    };
    const uint8_t tinted = kKeyTinted;
    const uint8_t translucent = kKeyTranslucent;
    // Flat colour always gets both flags, whatever the colour. In main mode, translucent follows
    // alpha below 0xFF and tinted follows any RGB channel below 0xFF, so 0xFF808080 is tinted
    // only. In glass mode one channel at 0xFE is enough for tinted.
    const Case cases[] = {
        {kModeFlatColour, 0xFFFFFFFF, uint8_t(tinted | translucent)},
        {kModeFlatColour, 0xFF123456, uint8_t(tinted | translucent)},
        {kModeFlatColour, 0x00000000, uint8_t(tinted | translucent)},
        {kModeMain, 0xFFFFFFFF, 0},
        {kModeMain, 0x80FFFFFF, translucent},
        {kModeMain, 0xFF808080, tinted},
        {kModeMain, 0x80808080, uint8_t(tinted | translucent)},
        {kModeGlass, 0xFFFFFFFE, tinted},
    };
    for (const Case& c : cases)
    {
        RenderPrimitive primitive;
        primitive.Init();
        // The key passed in already carries texture 5, the mode and the screen-mapped flag.
        // SetColour must add its flags without losing these, and must store the fog as given.
        primitive.SetColour(c.colour, MakeKey(5, c.mode, kKeyScreenMapped), 0x11223344);
        EXPECT_EQ(KeyFlags(primitive.key), uint8_t(c.flags | kKeyScreenMapped))
            << "mode " << int(c.mode) << " colour " << std::hex << c.colour;
        EXPECT_EQ(KeyTexture(primitive.key), 5);
        EXPECT_EQ(KeyMode(primitive.key), c.mode);
        EXPECT_EQ(primitive.fog, 0x11223344u);
    }
}

TEST(RenderPrimitive, SetColourWritesChannelsIntoEveryVertex)
{
    RenderPrimitive primitive;
    primitive.Init();
    // 0x80FF4000 reads as alpha 0x80, red 0xFF, green 0x40 and blue 0. texcoord1 holds them in
    // red, green, blue, alpha order scaled by about 1/255, so alpha becomes 128/255.
    primitive.SetColour(0x80FF4000, 0, 0);
    for (const auto& v : primitive.vertices)
    {
        EXPECT_FLOAT_EQ(v.texcoord1[0], 255 * 0.003921569f);
        EXPECT_FLOAT_EQ(v.texcoord1[1], 64 * 0.003921569f);
        EXPECT_FLOAT_EQ(v.texcoord1[2], 0.0f);
        EXPECT_FLOAT_EQ(v.texcoord1[3], 128 * 0.003921569f);
    }
}

TEST(RenderPrimitive, QuadFollowsTheUnitSquareThroughTheTransform)
{
    RenderPrimitive primitive;
    primitive.Init();
    // Centre (10, 20), size 4 x 2, no rotation. Corner 0 is (10 − 2, 20 − 1), and the corners go
    // clockwise on screen with y growing downward, matching uv (0,0), (1,0), (1,1), (0,1).
    primitive.SetQuad(BoxTransform(10, 20, 4, 2, 0));
    const float expected[4][2] = {{8, 19}, {12, 19}, {12, 21}, {8, 21}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        const auto& v = primitive.vertices[i];
        EXPECT_FLOAT_EQ(v.position[0], expected[i][0]);
        EXPECT_FLOAT_EQ(v.position[1], expected[i][1]);
        EXPECT_EQ(v.position[2], 0.0f);
        EXPECT_EQ(v.position[3], 1.0f);
        EXPECT_EQ(v.texcoord0[0], uv[i][0]);
        EXPECT_EQ(v.texcoord0[1], uv[i][1]);
        // The alpha channel reads 1 after Init followed by SetQuad.
        EXPECT_EQ(v.texcoord1[3], 1.0f);
    }
}

TEST(RenderPrimitive, RotationTurnsTheBoxClockwiseOnScreen)
{
    // 90 degrees: the box's width now runs along y (y grows downward on screen).
    const QuadTransform t = BoxTransform(0, 0, 4, 2, 90);
    // The tolerance absorbs the float error of cos 90° not being exactly zero.
    EXPECT_NEAR(t.a, 0.0f, 1e-6);
    EXPECT_NEAR(t.b, 4.0f, 1e-6);
    EXPECT_NEAR(t.c, -2.0f, 1e-6);
    EXPECT_NEAR(t.d, 0.0f, 1e-6);
}
} // namespace
