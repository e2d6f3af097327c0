#pragma once

#include "world/replay/replay_types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The recorded frames of one entity, in step order, with the cursor that playback reads them through.
class ReplayFrameList
{
public:
    static constexpr size_t kMaxFrames = 10001;

    ReplayFrameList() = default;
    // Frames read from a file, kept as they are.
    explicit ReplayFrameList(std::vector<replay_frame> frames) : frames_(std::move(frames)) {}

    // Stores the frame unless it repeats the last one's position and speed or the list is full.
    void Add(const replay_frame& frame);
    // The frame recorded for `step` (is_valid 1); else the nearest one the cursor stopped at, which is
    // the next recorded frame or the last of the list (is_valid 0); all zero for an empty list.
    replay_frame Get(uint32_t step);
    void Rewind() { cursor_ = 0; }

    const std::vector<replay_frame>& Frames() const { return frames_; }

private:
    std::vector<replay_frame> frames_;
    size_t cursor_ = 0;
};
