#include "world/replay/replay.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
replay_frame At(int x, int y, int xSpeed = 0, int ySpeed = 0)
{
    return {0, x, y, xSpeed, ySpeed, 0};
}

void StepTo(Replay& replay, uint32_t step)
{
    while (replay.GetCurrentFrame() < step)
        replay.StepInputChannels();
}

std::string Logged(const std::function<void()>& action)
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

const char kAddMessage[] = "Can't add replay frame to entity, entity not found.\n";
const char kGetMessage[] = "Can't get replay frame, entity not found.\n";

TEST(ReplayFrames, UidsGetListsFromOneOnFirstUse)
{
    Replay replay;
    replay.StartRecording(0, "level");
    EXPECT_EQ(replay.GetUid(0), 0u);
    EXPECT_EQ(replay.GetUid(77), 1u);
    EXPECT_EQ(replay.GetUid(5), 2u);
    EXPECT_EQ(replay.GetUid(77), 1u);
    EXPECT_EQ(replay.GetUid(0), 0u);
    EXPECT_EQ(replay.GetEntityCount(), 2u);

    replay.StartRecording(0, "level");
    EXPECT_EQ(replay.GetEntityCount(), 0u);
    EXPECT_EQ(replay.GetUid(5), 1u);
}

// A fresh object has no recording, but a uid must still never be given list 0.
TEST(ReplayFrames, ListZeroIsNeverGivenOut)
{
    Replay replay;
    EXPECT_EQ(replay.GetUid(9), 1u);
}

TEST(ReplayFrames, OnlyEveryEighthStepIsKept)
{
    Replay replay;
    replay.StartRecording(0, "level");
    const uint32_t list = replay.GetUid(1);
    for (int step = 0; step <= 40; ++step)
    {
        replay.AddReplayFrame(list, At(step, -step));
        replay.StepInputChannels();
    }
    // Between two kept steps playback gets the next kept frame, not one of the steps in between.
    replay.StartPlayback();
    for (uint32_t step = 0; step <= 40; ++step)
    {
        SCOPED_TRACE("step " + std::to_string(step));
        StepTo(replay, step);
        const uint32_t kept = (step + 7) / 8 * 8;
        const replay_frame frame = replay.GetReplayFrame(list);
        EXPECT_EQ(frame.frame, kept);
        EXPECT_EQ(frame.x, static_cast<int>(kept));
        EXPECT_EQ(frame.y, -static_cast<int>(kept));
        EXPECT_EQ(frame.is_valid, step == kept ? 1u : 0u);
    }
}

// Frames at steps 0, 8 and 24; step 16 repeated step 8 and was dropped. Playback asks at each step.
TEST(ReplayFrames, GettingBetweenAndPastRecordedFrames)
{
    Replay replay;
    replay.StartRecording(0, "level");
    const uint32_t list = replay.GetUid(42);
    const replay_frame recorded[] = {At(10, 20, 1, 2), At(30, 40, 3, 4), At(30, 40, 3, 4), At(30, 40, 3, 5)};
    for (const replay_frame& frame : recorded)
    {
        replay.AddReplayFrame(list, frame);
        for (int i = 0; i < 8; ++i)
            replay.StepInputChannels();
    }

    const struct
    {
        uint32_t step;
        uint32_t frame; // the frame given back
        int x;
        int ySpeed;
        uint32_t valid;
    } cases[] = {
        {0, 0, 10, 2, 1},   // recorded here
        {0, 0, 10, 2, 1},   // asked twice in one step
        {3, 8, 30, 4, 0},   // between: the next recorded frame
        {8, 8, 30, 4, 1},   //
        {16, 24, 30, 5, 0}, // the dropped duplicate: the next one
        {24, 24, 30, 5, 1}, //
        {25, 24, 30, 5, 0}, // past the last: the last
        {400, 24, 30, 5, 0},
    };
    replay.StartPlayback();
    for (const auto& c : cases)
    {
        SCOPED_TRACE("step " + std::to_string(c.step));
        StepTo(replay, c.step);
        const replay_frame frame = replay.GetReplayFrame(list);
        EXPECT_EQ(frame.frame, c.frame);
        EXPECT_EQ(frame.x, c.x);
        EXPECT_EQ(frame.y_speed, c.ySpeed);
        EXPECT_EQ(frame.is_valid, c.valid);
    }

    // A new playback reads the list from its start again.
    replay.StartPlayback();
    EXPECT_EQ(replay.GetReplayFrame(list).x, 10);
}

TEST(ReplayFrames, AListHoldsAtMost10001Frames)
{
    ReplayFrameList list;
    for (int i = 0; i < 10005; ++i)
        list.Add({static_cast<uint32_t>(i * 8), i, 0, 0, 0, 0});
    ASSERT_EQ(list.Frames().size(), ReplayFrameList::kMaxFrames);
    EXPECT_EQ(list.Frames().back().x, 10000);
}

TEST(ReplayFrames, ListsThatDoNotExist)
{
    Replay replay;
    replay.StartRecording(0, "level");
    const uint32_t list = replay.GetUid(3);

    // List 0 exists as a place only: adding logs, getting gives zeros quietly.
    EXPECT_EQ(Logged([&] { replay.AddReplayFrame(0, At(1, 1)); }), kAddMessage);
    replay_frame frame{};
    EXPECT_EQ(Logged([&] { frame = replay.GetReplayFrame(0); }), "");
    EXPECT_EQ(frame.frame, 0u);
    EXPECT_EQ(frame.x, 0);
    EXPECT_EQ(frame.is_valid, 0u);

    // Past the lists both log.
    EXPECT_EQ(Logged([&] { replay.AddReplayFrame(list + 1, At(1, 1)); }), kAddMessage);
    EXPECT_EQ(Logged([&] { frame = replay.GetReplayFrame(list + 1); }), kGetMessage);
    EXPECT_EQ(frame.x, 0);
    EXPECT_EQ(frame.is_valid, 0u);

    // An existing list with no frames gives zeros too.
    frame = replay.GetReplayFrame(list);
    EXPECT_EQ(frame.x, 0);
    EXPECT_EQ(frame.is_valid, 0u);

    // Off the eighth step nothing is checked or logged.
    replay.StepInputChannels();
    EXPECT_EQ(Logged([&] { replay.AddReplayFrame(list + 1, At(1, 1)); }), "");
}
} // namespace
