#pragma once

#include <cstdint>

// The input intents of one step as the scripts see them. Plain data, registered field by field; the last
// word is padding the scripts never see.
struct replay_state
{
    int32_t x_intent;
    int32_t y_intent;
    int32_t jump_intent;
    int32_t dash_intent;
    int32_t fall_intent;
    int32_t light_intent;
    int32_t heavy_intent;
    int32_t unused;
};
static_assert(sizeof(replay_state) == 32);

// One recorded position of an entity. is_valid tells playback whether the frame was recorded for the
// step asked about (1) or is only the nearest one (0).
struct replay_frame
{
    uint32_t frame;
    int32_t x;
    int32_t y;
    int32_t x_speed;
    int32_t y_speed;
    uint32_t is_valid;
};
static_assert(sizeof(replay_frame) == 24);
