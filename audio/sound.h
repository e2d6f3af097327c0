#pragma once

#include "audio/ogg_stream.h"

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <string>

class qoAudio;

// A playing (or finished) sound as scripts hold it. A short sound plays its file's two channels on two
// mono sources; a stream plays on one source whose four buffers the audio thread refills. Counted with
// atomic operations because the audio thread's jobs hold references too.
class qo_sound
{
public:
    qo_sound(qoAudio* audio, const std::string& name);
    ~qo_sound();
    qo_sound(const qo_sound&) = delete;
    qo_sound& operator=(const qo_sound&) = delete;

    void AddRef() { refCount_.fetch_add(1); }
    // The release that reaches 0 stops and frees the sound, on whichever thread drops it.
    void Release();
    int RefCount() const { return refCount_.load(); }

    // Script methods.
    void stop();
    float get_time();
    void set_position(float x, float y);
    void set_volume(float volume) { volume_ = volume; }
    float get_volume() const { return volume_; }
    std::string get_sound_name() const { return name_; }

    // Logic thread: places and levels the sources against the listener.
    void ApplySourceParams(float listenerX, float listenerY, float listenerZ, float pitch);
    // Logic thread: recovers from underruns, hands processed buffers back for refilling, and stops a
    // stream once its data has run out and played.
    void UpdateStream();

    // Audio thread: one refill job for this sound.
    void RefillStream(ALuint buffer, OggStream* decoder, uint32_t rate);
    bool BufferStreamChunk(ALuint buffer, OggStream* decoder, uint32_t rate);
    void QueueStreamBuffer(ALuint buffer);

    bool IsActive() const { return active_; }
    bool IsLooping() const { return loop_; }
    bool IsStreaming() const { return streaming_; }
    bool IsStreamOpen() const { return streamOpen_; }
    bool HasEnded() const { return ended_; }
    uint32_t QueuedCount() const { return queuedCount_; }
    uint32_t Music() const { return music_; }
    bool IsPositional() const { return positional_; }
    float X() const { return x_; }
    float Y() const { return y_; }
    ALuint SourceA() const { return sourceA_; }
    ALuint SourceB() const { return sourceB_; }
    // True while source A plays.
    bool IsPlaying() const;

private:
    friend class qoAudio;

    // Starts a stream whose source and buffers are in place: opens the decoder and posts four refills.
    void StartStream(const SoundRecord& record);
    void ReleaseSources();

    std::atomic<int> refCount_{1};
    qoAudio* audio_;
    std::string name_;
    uint32_t music_ = 0;
    float x_ = 0.0f;
    float y_ = 0.0f;
    float volume_ = 1.0f;
    std::atomic<bool> loop_{false};
    bool positional_ = true;
    ALuint buffers_[4] = {};
    ALuint sourceA_ = 0;
    ALuint sourceB_ = 0;
    std::atomic<bool> active_{false};
    std::atomic<uint32_t> queuedCount_{0};
    std::atomic<bool> streaming_{false};
    OggStream stream_;
    uint32_t rate_ = 0;
    // Refills in progress on the audio thread; stop waits for it to reach 0 before closing the decoder.
    std::atomic<int> busy_{0};
    // Set by the audio thread once the data ran out and its last chunk is queued.
    std::atomic<bool> ended_{false};
    bool endPending_ = false;
    std::atomic<bool> streamOpen_{false};
};
