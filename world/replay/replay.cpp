#include "world/replay/replay.h"

#include "core/debug_stream.h"

namespace
{
// The intent each channel carries, in channel order.
constexpr int32_t replay_state::*kIntents[Replay::kChannelCount] = {
    &replay_state::x_intent,     &replay_state::y_intent,    &replay_state::jump_intent,
    &replay_state::dash_intent,  &replay_state::fall_intent, &replay_state::light_intent,
    &replay_state::heavy_intent,
};
} // namespace

// x and y intents run from -1 to 1 and are stored plus one; the attack intents take 4 bits.
Replay::Replay()
    : channels_{ReplayChannel(2, 1), ReplayChannel(2, 1), ReplayChannel(2, 0), ReplayChannel(2, 0),
                ReplayChannel(2, 0), ReplayChannel(4, 0), ReplayChannel(4, 0)}
{
    ClearFrameLists();
}

void Replay::ClearFrameLists()
{
    lists_.clear();
    lists_.reserve(64);
    lists_.emplace_back();
    uidToList_.clear();
    entityCount_ = 0;
}

void Replay::StartRecording(uint32_t character, const std::string& levelName)
{
    recording_ = true;
    truncated_ = false;
    currentFrame_ = 0;
    recordedFrames_ = 0;
    ClearFrameLists();
    for (ReplayChannel& channel : channels_)
        channel.Clear();
    state_ = {};
    character_ = static_cast<uint8_t>(character);
    levelName_ = levelName;
    version_ = 1;
}

void Replay::FinishRecording()
{
    // Only a recording has channels to end; marks written into a replay being played would corrupt it.
    if (!recording_)
        return;
    state_ = {};
    StepInputChannels();
    for (ReplayChannel& channel : channels_)
        channel.WriteEndMark();
}

void Replay::StartPlayback()
{
    recording_ = false;
    for (ReplayChannel& channel : channels_)
        channel.Rewind();
    state_ = {};
    StepInputChannels();
    currentFrame_ = 0;
    for (const std::unique_ptr<ReplayFrameList>& list : lists_)
        if (list)
            list->Rewind();
}

void Replay::StepInputChannels()
{
    if (recording_)
    {
        for (const ReplayChannel& channel : channels_)
            if (channel.IsFull())
            {
                truncated_ = true;
                return;
            }
        ++recordedFrames_;
        for (int i = 0; i < kChannelCount; ++i)
            channels_[i].Record(state_.*kIntents[i]);
    }
    else
    {
        // Reading stops at each channel's end mark, and reads past the buffer give zeros, so playback
        // needs no room check; one would stop it a step short of a recording that came near the end.
        for (int i = 0; i < kChannelCount; ++i)
            state_.*kIntents[i] = channels_[i].Play(state_.*kIntents[i]);
    }
    ++currentFrame_;
}

uint32_t Replay::GetUid(uint32_t uid)
{
    if (uid == 0)
        return 0;
    const auto found = uidToList_.find(uid);
    if (found != uidToList_.end())
        return found->second;
    const auto index = static_cast<uint32_t>(lists_.size());
    lists_.push_back(std::make_unique<ReplayFrameList>());
    uidToList_.emplace(uid, index);
    ++entityCount_;
    return index;
}

void Replay::AddReplayFrame(uint32_t index, const replay_frame& frame)
{
    if (currentFrame_ % kFrameInterval != 0)
        return;
    if (index >= lists_.size() || !lists_[index])
    {
        debugStream << "Can't add replay frame to entity, entity not found.\n";
        return;
    }
    replay_frame stamped = frame;
    stamped.frame = currentFrame_;
    lists_[index]->Add(stamped);
}

replay_frame Replay::GetReplayFrame(uint32_t index)
{
    if (index >= lists_.size())
    {
        debugStream << "Can't get replay frame, entity not found.\n";
        return {};
    }
    if (!lists_[index])
        return {};
    return lists_[index]->Get(currentFrame_);
}
