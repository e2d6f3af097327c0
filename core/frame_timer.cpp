/*
 * Times each pass with the caller's counter and keeps the average of the last four passes, or
 * fewer at the start, as the time step.
 */
#include "core/frame_timer.h"

#include <utility>

FrameTimer::FrameTimer(std::function<int64_t()> readCounter, int64_t frequency)
    : readCounter_(std::move(readCounter)), frequency_(static_cast<float>(frequency))
{
}

void FrameTimer::EndPass()
{
    if (hasPrevious_)
    {
        // count_ stops at 4, so the first measured pass averages one sample, the second two, and
        // from the fourth on the whole ring.
        if (count_ < 4)
            ++count_;
        float average = 0.0f;
        do
        {
            int64_t now = readCounter_();
            ring_[static_cast<size_t>(index_)] = static_cast<float>(now - previous_) / frequency_;
            float sum = 0.0f;
            for (int i = 0; i < count_; ++i)
                sum += ring_[static_cast<size_t>(i)];
            average = (1.0f / static_cast<float>(count_)) * sum;
            timeStep_ = average;
        } while (average < kMinimumAverage);
        index_ = (index_ + 1) % 4;
    }
    // The next pass is timed from here, after any spinning.
    previous_ = readCounter_();
    hasPrevious_ = true;
}
