#pragma once

#include <AL/al.h>

#include <cstdint>
#include <mutex>

class qo_sound;
class OggStream;

// One stream refill: decode the sound's next chunk into `buffer` and queue it.
struct AudioJob
{
    ALuint buffer = 0;
    qo_sound* sound = nullptr;
    OggStream* decoder = nullptr;
    uint32_t rate = 0;
};

// The fixed ring of refill jobs between the logic thread (which posts) and the audio thread (which takes
// them oldest first). A post into a full ring yields until a slot frees; posting allocates nothing.
class AudioJobRing
{
public:
    static constexpr int kCapacity = 128;

    void Push(const AudioJob& job);
    // False when the ring is empty.
    bool Pop(AudioJob& job);
    int Count();

private:
    std::mutex lock_;
    AudioJob jobs_[kCapacity];
    int count_ = 0;
    int head_ = 0;
};
