#include "audio/positional_mix.h"

#include <algorithm>
#include <cmath>

namespace
{

// NaN (an infinite scale times zero) would be refused by the mixer; it means "straight ahead".
float ClampUnit(float value)
{
    if (std::isnan(value))
        return 0.0f;
    return std::clamp(value, -1.0f, 1.0f);
}

} // namespace

MixResult ComputeMix(const MixInput& in)
{
    MixResult out;
    float dx = 0.0f;
    float dy = 0.0f;
    float dz = 0.0f;
    if (in.positional)
    {
        dx = in.x - in.listenerX;
        dy = in.y - in.listenerY;
        dz = -in.listenerZ;
    }
    if (!in.streaming && in.positional && dx * dx + dy * dy + dz * dz > kAudibleRangeSquared)
    {
        out.outOfRange = true;
        return out;
    }

    const float h = std::max(dz + 400.0f, 100.0f);
    const float dist = std::max(std::sqrt(dx * dx + dy * dy + h * h) * 0.001953125f, 1.0f);
    float g = std::clamp(1.3f - dist * 0.33333334f, 0.0f, 1.0f);
    if (in.streaming)
        g = 1.0f;

    float pitch = in.pitch;
    float gain = 0.0f;
    if (in.music != 0)
    {
        gain = in.musicVolume * g;
        pitch = 1.0f;
    }
    else
    {
        gain = in.sfxVolume * g;
        if (pitch < 1e-5f)
            gain = 0.0f;
    }
    out.gain = gain * in.soundVolume;
    out.pitch = pitch;

    if (!in.streaming)
    {
        // The tiny constant keeps the scale finite when the listener sits at z 0: it is then so large that
        // any sideways offset pushes a channel fully to its side.
        const float k = 1.0f / (1.1754944e-38f - 20.0f * in.listenerZ);
        out.pA = ClampUnit((dx - 200.0f) * k);
        out.qA = std::sqrt(1.0f - out.pA * out.pA);
        out.pB = ClampUnit((dx + 200.0f) * k);
        out.qB = std::sqrt(1.0f - out.pB * out.pB);
    }
    return out;
}
