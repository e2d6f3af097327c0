/*
 * The scene holds one reference on each sound it started, dropped in update_sounds once a
 * non-looping sound has ended or in the destructor; the scene itself counts references starting
 * from one.
 */
#include "audio/audio_scene.h"

#include "audio/audio_system.h"
#include "audio/sound.h"

qo_audio_scene::qo_audio_scene(qoAudio* audio) : audio_(audio) {}

qo_audio_scene::~qo_audio_scene()
{
    for (qo_sound* sound : sounds_)
    {
        sound->stop();
        sound->Release();
    }
}

void qo_audio_scene::Release()
{
    if (--refCount_ == 0)
        delete this;
}

qo_sound* qo_audio_scene::play_sound(const std::string& name, float x, float y, bool loop, float volume,
                                     bool positional)
{
    qo_sound* sound = audio_->PlaySound(name, pitch_, listener_.x, listener_.y, listener_.z, loop, volume,
                                        positional, x, y);
    if (!sound)
        return nullptr;
    sounds_.push_back(sound);
    // The scene's own reference, held alongside the one the returned sound carries for the caller.
    sound->AddRef();
    return sound;
}

qo_sound* qo_audio_scene::play_stream(const std::string& name, uint32_t music, float x, float y, bool loop,
                                      float volume)
{
    qo_sound* sound =
        audio_->PlayStream(name, music, x, y, loop, volume, pitch_, listener_.x, listener_.y, listener_.z);
    sounds_.push_back(sound);
    sound->AddRef();
    return sound;
}

void qo_audio_scene::update_sounds(float pitch, const vec3& listener, const vec3& other)
{
    pitch_ = pitch;
    listener_ = listener;
    other_ = other;
    for (auto it = sounds_.begin(); it != sounds_.end();)
    {
        qo_sound* sound = *it;
        // Looping sounds, and streams whose stream is still open, are never dropped here; any
        // other sound is stopped, removed and released once it is no longer both playing and
        // active.
        if (!sound->IsLooping() && (!sound->IsStreaming() || !sound->IsStreamOpen()))
        {
            if (!(sound->IsPlaying() && sound->IsActive()))
            {
                sound->stop();
                // erase yields the next element, so the loop continues without incrementing.
                it = sounds_.erase(it);
                sound->Release();
                continue;
            }
        }
        // Each remaining sound gets the new listener position and pitch, then its stream refill.
        sound->ApplySourceParams(listener_.x, listener_.y, listener_.z, pitch);
        sound->UpdateStream();
        ++it;
    }
}
