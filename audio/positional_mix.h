#pragma once

#include <cstdint>

// What one sound needs to know to place itself against the listener.
struct MixInput
{
    bool positional = true;
    bool streaming = false;
    uint32_t music = 0;
    float x = 0.0f;
    float y = 0.0f;
    float listenerX = 0.0f;
    float listenerY = 0.0f;
    float listenerZ = 0.0f;
    float pitch = 1.0f;
    float sfxVolume = 1.0f;
    float musicVolume = 1.0f;
    float soundVolume = 1.0f;
};

// Gain and pitch of both sources, and where the two channels of a short sound sit on the half circle in
// front of the listener (p across, q ahead; both sources share the gain).
struct MixResult
{
    bool outOfRange = false;
    float gain = 0.0f;
    float pitch = 1.0f;
    float pA = 0.0f;
    float qA = 0.0f;
    float pB = 0.0f;
    float qB = 0.0f;
};

// Farther than this (squared, in world units) a positional short sound is not heard at all.
inline constexpr float kAudibleRangeSquared = 4000000.0f;

MixResult ComputeMix(const MixInput& in);
