#include "world/replay/replay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Steps = std::vector<replay_state>;

replay_state State(int x, int y, int jump, int dash, int fall, int light, int heavy)
{
    return {x, y, jump, dash, fall, light, heavy, 0};
}

bool operator==(const replay_state& a, const replay_state& b)
{
    return a.x_intent == b.x_intent && a.y_intent == b.y_intent && a.jump_intent == b.jump_intent &&
           a.dash_intent == b.dash_intent && a.fall_intent == b.fall_intent &&
           a.light_intent == b.light_intent && a.heavy_intent == b.heavy_intent;
}

std::string Describe(const replay_state& s)
{
    return "{" + std::to_string(s.x_intent) + "," + std::to_string(s.y_intent) + "," +
           std::to_string(s.jump_intent) + "," + std::to_string(s.dash_intent) + "," +
           std::to_string(s.fall_intent) + "," + std::to_string(s.light_intent) + "," +
           std::to_string(s.heavy_intent) + "}";
}

// As a level's script does it: set the intents, then step.
void Record(Replay& replay, const Steps& steps)
{
    replay.StartRecording(3, "level");
    for (const replay_state& state : steps)
    {
        replay.SetState(state);
        replay.StepInputChannels();
    }
    replay.FinishRecording();
}

// Playback reads the intents before each step; the start has already taken the first.
Steps Play(Replay& replay, size_t count)
{
    replay.StartPlayback();
    Steps played;
    for (size_t i = 0; i < count; ++i)
    {
        played.push_back(replay.GetState());
        replay.StepInputChannels();
    }
    return played;
}

void ExpectSame(const Steps& expected, const Steps& played)
{
    ASSERT_EQ(expected.size(), played.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(expected[i] == played[i])
            << "step " << i << ": recorded " << Describe(expected[i]) << ", played " << Describe(played[i]);
}

Steps Repeat(const replay_state& state, size_t count)
{
    return Steps(count, state);
}

Steps Concat(std::initializer_list<Steps> parts)
{
    Steps all;
    for (const Steps& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Every intent over its whole range, changing on every step.
Steps Changing(size_t count)
{
    Steps steps;
    for (size_t i = 0; i < count; ++i)
    {
        const int n = static_cast<int>(i);
        steps.push_back(State(n % 3 - 1, (n / 3) % 3 - 1, n % 2, (n + 1) % 2, n % 4, n % 16, 15 - n % 16));
    }
    return steps;
}

Steps Seeded(size_t count, unsigned seed)
{
    std::srand(seed);
    Steps steps;
    replay_state state{};
    for (size_t i = 0; i < count; ++i)
    {
        // Mostly held inputs with occasional changes, as a player gives them.
        if (std::rand() % 6 == 0)
            state = State(std::rand() % 3 - 1, std::rand() % 3 - 1, std::rand() % 2, std::rand() % 2,
                          std::rand() % 2, std::rand() % 11, std::rand() % 11);
        steps.push_back(state);
    }
    return steps;
}

struct Case
{
    const char* name;
    Steps steps;
};

TEST(ReplayInputs, PlaybackEqualsTheRecordingStepByStep)
{
    const replay_state zero{};
    const replay_state held = State(1, -1, 1, 0, 1, 7, 15);
    const Case cases[] = {
        {"no steps", {}},
        {"one step of zero", {zero}},
        {"one step with every intent set", {held}},
        {"first step differs from the start", Concat({{held}, Repeat(zero, 3)})},
        {"zeros then a change", Concat({Repeat(zero, 5), {held}})},
        {"a run of 254", Repeat(held, 254)},
        {"a run of 255", Repeat(held, 255)},
        {"a run of 256", Repeat(held, 256)},
        {"two full runs and one more", Repeat(held, 509)},
        {"zeros past a full run", Concat({Repeat(zero, 600), {held}, Repeat(zero, 300)})},
        {"changes on every step", Changing(500)},
        {"a player's inputs", Seeded(3000, 7)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Replay replay;
        Record(replay, c.steps);
        EXPECT_EQ(replay.GetRecordedFrames(), c.steps.size() + 1) << "the finishing step counts";
        // Past the recording the intents are zero: the finishing step, then the end marks.
        const Steps expected = Concat({c.steps, Repeat(zero, 4)});
        ExpectSame(expected, Play(replay, expected.size()));
        EXPECT_EQ(replay.GetCurrentFrame(), expected.size());
    }
}

TEST(ReplayInputs, PlaybackCanBeRunAgain)
{
    Replay replay;
    const Steps steps = Seeded(400, 11);
    Record(replay, steps);
    ExpectSame(steps, Play(replay, steps.size()));
    ExpectSame(steps, Play(replay, steps.size()));
}

// Each channel holds a few bits: what does not fit is recorded as the nearest value that does, never as
// some other value.
TEST(ReplayInputs, IntentsBeyondTheirFieldPlayBackClamped)
{
    const struct
    {
        replay_state recorded;
        replay_state played;
    } cases[] = {
        {State(-5, -2, 0, 0, 0, 0, 0), State(-1, -1, 0, 0, 0, 0, 0)},
        {State(7, 2, 0, 0, 0, 0, 0), State(2, 2, 0, 0, 0, 0, 0)},
        {State(0, 0, 4, -1, 9, 0, 0), State(0, 0, 3, 0, 3, 0, 0)},
        {State(0, 0, 0, 0, 0, 16, -3), State(0, 0, 0, 0, 0, 15, 0)},
        {State(0, 0, 0, 0, 0, 1000, 200), State(0, 0, 0, 0, 0, 15, 15)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Describe(c.recorded));
        Replay replay;
        Record(replay, {c.recorded, c.recorded});
        ExpectSame({c.played, c.played}, Play(replay, 2));
    }
}

// A count of 254 is the longest run; 255 appears only as the end mark. A run still open at the end needs
// no writing: it holds the zero of the finishing step, which is what the end mark gives.
TEST(ReplayInputs, RunsStopAt254AndTheEndMarkIs255)
{
    const struct
    {
        const char* name;
        size_t steps;
        int value;
        std::vector<std::pair<int, int>> runs; // (count, value) pairs before the end mark
    } cases[] = {
        {"one step", 1, 1, {{0, 1}, {0, 0}}},
        {"255 steps", 255, 1, {{0, 1}, {254, 0}}},
        {"256 steps", 256, 1, {{0, 1}, {254, 1}, {0, 0}}},
        {"600 steps", 600, 1, {{0, 1}, {254, 1}, {254, 1}, {89, 0}}},
        {"253 zeros", 253, 0, {}},
        {"254 zeros", 254, 0, {{254, 0}}},
        {"600 zeros", 600, 0, {{254, 0}, {254, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplayChannel channel(2, 0);
        for (size_t i = 0; i < c.steps; ++i)
            channel.Record(c.value);
        channel.Record(0);
        channel.WriteEndMark();

        qoBitStream bits;
        bits.Attach(channel.Data(), channel.BytesUsed());
        for (const auto& [count, value] : c.runs)
        {
            EXPECT_EQ(bits.ReadU8(), count);
            EXPECT_EQ(bits.ReadUInt(2), static_cast<uint64_t>(value));
        }
        EXPECT_EQ(bits.ReadU8(), ReplayChannel::kEndMark);
        EXPECT_FALSE(bits.Failed());
        EXPECT_EQ(channel.BytesUsed(), bits.GetBytesUsed());
    }
}

// What a channel reports holding is what its buffer holds, so a writer never copies past it.
TEST(ReplayInputs, EndMarksStopAtTheBufferEnd)
{
    ReplayChannel channel(4, 0);
    for (uint32_t i = 0; i < ReplayChannel::kBufferBytes + 100; ++i)
        channel.WriteEndMark();
    EXPECT_EQ(channel.BytesUsed(), ReplayChannel::kBufferBytes);
}

// Inputs that change on every step use 10 or 12 bits a step, so a long enough run fills the channels.
TEST(ReplayInputs, AFullChannelStopsRecordingAndMarksTheReplayTruncated)
{
    Replay replay;
    const Steps steps = Changing(20000);
    replay.StartRecording(0, "long");
    size_t recorded = 0;
    for (const replay_state& state : steps)
    {
        replay.SetState(state);
        const uint32_t before = replay.GetCurrentFrame();
        replay.StepInputChannels();
        if (replay.GetCurrentFrame() == before)
            break;
        ++recorded;
    }
    ASSERT_TRUE(replay.IsTruncated());
    EXPECT_GT(recorded, 10000u);
    EXPECT_LT(recorded, steps.size());
    EXPECT_EQ(replay.GetRecordedFrames(), recorded);

    // Further steps are refused too, and finishing still ends every channel, however often it is asked.
    replay.StepInputChannels();
    EXPECT_EQ(replay.GetCurrentFrame(), recorded);
    for (int i = 0; i < 100; ++i)
        replay.FinishRecording();

    // What was recorded plays back to its last step, then zeros; the truncated run is not offered as a
    // whole one.
    const Steps prefix(steps.begin(), steps.begin() + static_cast<long>(recorded));
    ExpectSame(Concat({prefix, Repeat({}, 3)}), Play(replay, recorded + 3));
    testing::internal::CaptureStderr();
    EXPECT_EQ(replay.WriteReplay().data, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Replay not written"), std::string::npos);

    // A new recording starts whole again.
    Record(replay, Seeded(100, 3));
    EXPECT_FALSE(replay.IsTruncated());
    EXPECT_NE(replay.WriteReplay().data, nullptr);
}

TEST(ReplayInputs, FinishingDuringPlaybackLeavesTheReplayIntact)
{
    Replay replay;
    const Steps steps = Seeded(300, 5);
    Record(replay, steps);
    replay.StartPlayback();
    for (int i = 0; i < 100; ++i)
        replay.StepInputChannels();
    replay.FinishRecording();
    EXPECT_FALSE(replay.IsRecording());
    ExpectSame(steps, Play(replay, steps.size()));
}

TEST(ReplayInputs, StartingARecordingClearsTheLastOne)
{
    Replay replay;
    Record(replay, Changing(200));
    const Steps steps = Repeat(State(1, 0, 0, 0, 0, 0, 0), 10);
    Record(replay, steps);
    EXPECT_EQ(replay.GetRecordedFrames(), steps.size() + 1);
    EXPECT_EQ(replay.GetCharacter(), 3u);
    EXPECT_EQ(replay.GetLevelName(), "level");
    EXPECT_EQ(replay.GetVersion(), 1u);
    ExpectSame(Concat({steps, Repeat({}, 20)}), Play(replay, steps.size() + 20));
}
} // namespace
