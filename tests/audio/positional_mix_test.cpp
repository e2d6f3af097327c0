/*
 * Tests ComputeMix, which turns one sound's MixInput into a MixResult. The input holds position,
 * listener depth, positional, streaming and music flags, volumes and game speed. The result holds
 * gain, pitch, an out-of-range flag and a point (p, q) for each of channels A and B. Short builds
 * an input with only the position and listener depth set and everything else at MixInput's
 * defaults. With applies one more change through a capture-less lambda, which converts to the
 * plain function pointer it takes. Each case is compared against fixed worked values.
 */
#include "audio/positional_mix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct MixCase
{
    const char* label;
    MixInput in;
    bool outOfRange;
    float gain;
    float pitch;
};

MixInput Short(float x, float y, float lz = 0.0f)
{
    MixInput in;
    in.x = x;
    in.y = y;
    in.listenerZ = lz;
    return in;
}

// The input is taken by value, so each case alters its own copy.
MixInput With(MixInput in, void (*change)(MixInput&))
{
    change(in);
    return in;
}

} // namespace

TEST(PositionalMix, GainAndPitchFollowDistanceVolumesAndGameSpeed)
{
    // This is the gain of a sound at the listener with default settings, the baseline that several
    // cases below reuse or scale.
    const float atListener = 0.96666664f;
    const MixCase cases[] = {
        {"at the listener", Short(0, 0), false, atListener, 1.0f},
        {"inside the near radius", Short(300, 0), false, atListener, 1.0f},
        {"800 to the side", Short(800, 0), false, 0.71769062f, 1.0f},
        {"1999 to the side starts but is silent", Short(1999, 0), false, 0.0f, 1.0f},
        {"2001 to the side is out of range", Short(2001, 0), true, 0.0f, 1.0f},
        {"range counts the listener depth", Short(1500, 0, 1400), true, 0.0f, 1.0f},
        {"listener far back lowers the gain", Short(0, 0, -600), false, 0.64895833f, 1.0f},
        {"non-positional ignores distance",
         With(Short(5000, 5000), [](MixInput& m) { m.positional = false; }), false, atListener, 1.0f},
        {"stream is never cut and at full gain",
         With(Short(5000, 0), [](MixInput& m) { m.streaming = true; }), false, 1.0f, 1.0f},
        {"sfx and sound volume multiply",
         With(Short(0, 0),
              [](MixInput& m)
              {
                  m.sfxVolume = 0.5f;
                  m.soundVolume = 0.5f;
                  // The music volume is set as well, yet the expected gain ignores it: an effect
                  // takes 0.5 × 0.5 = 0.25 of the baseline.
                  m.musicVolume = 0.1f;
              }),
         false, 0.25f * atListener, 1.0f},
        {"game speed sets the pitch", With(Short(0, 0), [](MixInput& m) { m.pitch = 0.5f; }), false,
         atListener, 0.5f},
        {"frozen game silences effects", With(Short(0, 0), [](MixInput& m) { m.pitch = 0.000009f; }), false,
         0.0f, 0.000009f},
        {"music ignores game speed and uses the music volume",
         With(Short(0, 0),
              [](MixInput& m)
              {
                  m.music = 1;
                  // A game speed of 0 would freeze an effect, but music keeps pitch 1 and takes
                  // the music volume instead of the sfx volume.
                  m.pitch = 0.0f;
                  m.musicVolume = 0.5f;
                  m.sfxVolume = 0.1f;
              }),
         false, 0.5f * atListener, 1.0f},
        {"music stream plays at the music volume",
         With(Short(0, 0),
              [](MixInput& m)
              {
                  m.music = 1;
                  m.streaming = true;
                  // A music stream gets exactly the music volume with no distance factor, 0.25
                  // rather than 0.25 times the baseline.
                  m.musicVolume = 0.25f;
              }),
         false, 0.25f, 1.0f},
    };
    for (const MixCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        const MixResult out = ComputeMix(c.in);
        EXPECT_EQ(out.outOfRange, c.outOfRange);
        // Out-of-range results are checked only for the flag; their gain and pitch are not
        // compared.
        if (c.outOfRange)
            continue;
        EXPECT_NEAR(out.gain, c.gain, 1e-6f);
        EXPECT_FLOAT_EQ(out.pitch, c.pitch);
    }
}

TEST(PositionalMix, ChannelsSitOnAHalfCircleSpreadBy400Units)
{
    struct PanCase
    {
        const char* label;
        float dx;
        float listenerZ;
        float pA;
        float pB;
    };
    // The cases fit p = clamp((dx ∓ 200) × s, −1, 1) with s ≈ 1/(−20 × z). At z −20 and dx −100
    // this gives −300/400 = −0.75 and 100/400 = 0.25. At z −40 and dx 100 it gives −100/800 =
    // −0.125 and 300/800 = 0.375.
    const PanCase cases[] = {
        // At z 0 the scale is huge, so the channels sit fully left and right.
        {"listener at z 0", 0.0f, 0.0f, -1.0f, 1.0f},
        {"listener at z 0, far right", 1000.0f, 0.0f, 1.0f, 1.0f},
        {"z -20 scales by 1/400", 0.0f, -20.0f, -0.5f, 0.5f},
        {"z -20, 200 right: left channel centred", 200.0f, -20.0f, 0.0f, 1.0f},
        {"z -20, 100 left", -100.0f, -20.0f, -0.75f, 0.25f},
        {"z -40, 100 right", 100.0f, -40.0f, -0.125f, 0.375f},
    };
    for (const PanCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        MixInput in = Short(c.dx, 0.0f, c.listenerZ);
        const MixResult out = ComputeMix(in);
        EXPECT_FLOAT_EQ(out.pA, c.pA);
        EXPECT_FLOAT_EQ(out.pB, c.pB);
        // q is the other coordinate of each point on the unit half circle, so p² + q² = 1.
        EXPECT_NEAR(out.qA, std::sqrt(1.0f - c.pA * c.pA), 1e-6f);
        EXPECT_NEAR(out.qB, std::sqrt(1.0f - c.pB * c.pB), 1e-6f);
    }
}

TEST(PositionalMix, NonPositionalSoundPansAsIfAtTheListener)
{
    MixInput in = Short(900.0f, 0.0f, -20.0f);
    in.positional = false;
    const MixResult out = ComputeMix(in);
    // The x of 900 is ignored: the channels sit at ∓200/400, as they would for a sound straight
    // ahead.
    EXPECT_FLOAT_EQ(out.pA, -0.5f);
    EXPECT_FLOAT_EQ(out.pB, 0.5f);
}

TEST(PositionalMix, DegenerateScaleNeverYieldsNaN)
{
    // 20 * z equals the tiny constant: the scale is infinite and the centred channel would be 0 * inf.
    MixInput in = Short(200.0f, 0.0f, 1.1754944e-38f / 20.0f);
    const MixResult out = ComputeMix(in);
    // Only the absence of NaN is checked; the values themselves are left open.
    EXPECT_FALSE(std::isnan(out.pA));
    EXPECT_FALSE(std::isnan(out.qA));
    EXPECT_FALSE(std::isnan(out.pB));
}
