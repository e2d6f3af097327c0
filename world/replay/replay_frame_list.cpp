/*
 * Stores an entity's frames while recording, skipping unchanged ones, and reads them back through
 * a cursor that only moves forward, so steps must be asked for in rising order after Rewind.
 */
#include "world/replay/replay_frame_list.h"

void ReplayFrameList::Add(const replay_frame& frame)
{
    if (frames_.size() >= kMaxFrames)
        return;
    if (!frames_.empty())
    {
        const replay_frame& last = frames_.back();
        if (last.x == frame.x && last.y == frame.y && last.x_speed == frame.x_speed &&
            last.y_speed == frame.y_speed)
            return;
    }
    frames_.push_back(frame);
}

replay_frame ReplayFrameList::Get(uint32_t step)
{
    if (frames_.empty())
        return {};
    // With frames at steps 3 and 7, Get(5) stops the cursor at 7 and returns that frame with
    // is_valid 0.
    while (cursor_ < frames_.size() && frames_[cursor_].frame < step)
        ++cursor_;
    replay_frame result = frames_[cursor_ < frames_.size() ? cursor_ : frames_.size() - 1];
    result.is_valid = cursor_ < frames_.size() && result.frame == step ? 1 : 0;
    return result;
}
