#pragma once

#include "core/value_types.h"

#include <cstdint>
#include <list>
#include <string>

class qoAudio;
class qo_sound;

// The sounds one level plays: keeps each sound it started positioned against the listener every update
// and lets go of it once it has ended.
class qo_audio_scene
{
public:
    explicit qo_audio_scene(qoAudio* audio);
    // Stops and releases every sound still in the list.
    ~qo_audio_scene();
    qo_audio_scene(const qo_audio_scene&) = delete;
    qo_audio_scene& operator=(const qo_audio_scene&) = delete;

    void AddRef() { ++refCount_; }
    void Release();

    // Script methods; each returned sound carries a reference for the caller.
    qo_sound* play_sound(const std::string& name, float x, float y, bool loop, float volume, bool positional);
    qo_sound* play_stream(const std::string& name, uint32_t music, float x, float y, bool loop, float volume);
    void update_sounds(float pitch, const vec3& listener, const vec3& other);

    size_t SoundCount() const { return sounds_.size(); }
    float Pitch() const { return pitch_; }

private:
    uint32_t refCount_ = 1;
    qoAudio* audio_;
    std::list<qo_sound*> sounds_;
    float pitch_ = 1.0f;
    vec3 listener_{0.0f, 0.0f, 0.0f};
    // Stored by each update; nothing reads it.
    vec3 other_{0.0f, 0.0f, 0.0f};
};
