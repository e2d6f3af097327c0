#pragma once

#include <array>
#include <cstdint>
#include <functional>

// The main loop's frame timing: the time step handed to each frame is the average of the last up to
// four measured frames, and a frame is stretched (by spinning) until that average reaches 4 ms.
class FrameTimer
{
public:
    static constexpr float kFirstStep = 1.0f / 60.0f;
    static constexpr float kMinimumAverage = 0.004f;

    // readCounter gives a steady counter that advances `frequency` times per second.
    FrameTimer(std::function<int64_t()> readCounter, int64_t frequency);

    float timeStep() const { return timeStep_; }
    // For passes while another window is in front.
    void set_timeStep(float step) { timeStep_ = step; }
    // Ends a pass: measures the frame just run (from the second pass on) and starts the next.
    void EndPass();

private:
    std::function<int64_t()> readCounter_;
    float frequency_;
    int64_t previous_ = 0;
    bool hasPrevious_ = false;
    std::array<float, 4> ring_{};
    int count_ = 0;
    int index_ = 0;
    float timeStep_ = kFirstStep;
};
