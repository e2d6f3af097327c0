#pragma once

#include "core/memory_pool.h"
#include "world/replay/replay_channel.h"
#include "world/replay/replay_frame_list.h"
#include "world/replay/replay_types.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A written replay file in a pool buffer.
struct ReplayFileBuffer
{
    std::unique_ptr<uint8_t[], PoolDeleter> data;
    uint32_t size = 0;
};

// A level run: the player's input intents of every logic step, coded per intent as runs, and the
// positions of chosen entities every 8th step. Recorded while playing, written as a replay file, read
// back from the service and played. Logic thread only.
class Replay
{
public:
    static constexpr int kChannelCount = 7;
    // Entity frames are taken on steps that are multiples of this.
    static constexpr uint32_t kFrameInterval = 8;
    // Far above any real run (seven full channels and hundreds of fully recorded entities); a replay
    // beyond either is neither written nor read.
    static constexpr uint32_t kMaxBodyBytes = 64u << 20;
    static constexpr uint32_t kMaxEntities = 65536;

    // Playing, with empty channels and no frame lists.
    Replay();

    void StartRecording(uint32_t character, const std::string& levelName);
    // Records the intents set to zero as a last step, then ends every channel.
    void FinishRecording();
    void StartPlayback();
    // One logic step: records the current intents or plays the next ones.
    void StepInputChannels();

    const replay_state& GetState() const { return state_; }
    void SetState(const replay_state& state) { state_ = state; }

    // The frame list index of an entity uid, made on first use; 0 for uid 0.
    uint32_t GetUid(uint32_t uid);
    void AddReplayFrame(uint32_t index, const replay_frame& frame);
    replay_frame GetReplayFrame(uint32_t index);

    // The file; no data when it cannot be written (zlib failed, the body is too big, or an input channel
    // filled up while recording, which would leave the inputs short of the run).
    // Past kMaxBodyBytes or kMaxEntities it is not written either.
    ReplayFileBuffer WriteReplay() const;
    // Reads a replay as the service serves it (its own header, then the file). False when the data is
    // invalid; either way the old frame lists are gone.
    bool ReadReplay(const uint8_t* data, uint32_t size);

    bool IsRecording() const { return recording_; }
    // Recording reached the end of an input channel, so later steps were not recorded.
    bool IsTruncated() const { return truncated_; }
    uint32_t GetVersion() const { return version_; }
    uint32_t GetCharacter() const { return character_; }
    const std::string& GetLevelName() const { return levelName_; }
    const std::string& GetUserName() const { return userName_; }
    uint32_t GetCurrentFrame() const { return currentFrame_; }
    uint32_t GetRecordedFrames() const { return recordedFrames_; }
    uint32_t GetEntityCount() const { return entityCount_; }

private:
    struct Body;

    void ClearFrameLists();
    bool ParseBody(const uint8_t* data, uint32_t size, Body& body) const;

    bool recording_ = false;
    bool truncated_ = false;
    uint32_t version_ = 0;
    uint8_t character_ = 0;
    std::string levelName_;
    std::string userName_;
    uint32_t currentFrame_ = 0;
    uint32_t recordedFrames_ = 0;
    replay_state state_{};
    std::array<ReplayChannel, kChannelCount> channels_;
    // Index 0 never holds a list; a null entry is a list that does not exist.
    std::vector<std::unique_ptr<ReplayFrameList>> lists_;
    std::map<uint32_t, uint32_t> uidToList_;
    uint32_t entityCount_ = 0;
};
