#pragma once

#include "audio/sound_record.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class qo_sound;
class qoThreadAudio;

// The engine's one audio system over OpenAL: device and context, fixed pools of buffer and source names
// handed out through free lists, the loaded sounds and streams, and the thread that refills streams.
class qoAudio
{
public:
    static constexpr int kBufferCount = 960;
    static constexpr int kSoundSourceCount = 96;
    static constexpr int kStreamSourceCount = 16;
    static constexpr size_t kChunkBytes = 24576;

    qoAudio();
    // Stops the audio thread before anything it may touch goes, then closes the device.
    ~qoAudio();
    qoAudio(const qoAudio&) = delete;
    qoAudio& operator=(const qoAudio&) = delete;

    // Opens the device and starts the thread. Each failure logs and leaves later steps undone; true when
    // every step succeeded.
    bool Initialise();

    void LoadSound(const std::string& folder, const std::string& name);
    void LoadStream(const std::string& folder, const std::string& name, uint32_t loopPoint);
    // A new playing sound holding one reference, or nullptr when out of range, not loaded or without
    // sources.
    qo_sound* PlaySound(const std::string& name, float pitch, float listenerX, float listenerY,
                        float listenerZ, bool loop, float volume, bool positional, float x, float y);
    // A new sound holding one reference, silent when the stream is unknown or nothing is free.
    qo_sound* PlayStream(const std::string& name, uint32_t music, float x, float y, bool loop, float volume,
                         float pitch, float listenerX, float listenerY, float listenerZ);

    float sfx_volume() const { return sfxVolume_; }
    float music_volume() const { return musicVolume_; }
    void set_volume_sfx(float volume) { sfxVolume_ = volume; }
    void set_volume_music(float volume) { musicVolume_ = volume; }

    ALCdevice* Device() const { return device_; }
    qoThreadAudio* Thread() const { return thread_.get(); }
    const ov_callbacks& OggCallbacks() const { return oggCallbacks_; }
    // The audio thread's chunk buffer.
    char* ChunkBuffer() { return chunkBuffer_.get(); }
    bool IsSoundLoaded(const std::string& name) const { return sounds_.count(name) != 0; }
    bool IsStreamLoaded(const std::string& name) const { return streams_.count(name) != 0; }

    size_t FreeBufferCount();
    size_t FreeSoundSourceCount();
    size_t FreeStreamSourceCount();

    // Free lists; the audio thread gives sources and buffers back when it drops a sound's last reference.
    bool TakeBuffers(ALuint* out, int count);
    void ReturnBuffers(const ALuint* buffers, int count);
    void ReturnSoundSource(ALuint source);
    void ReturnStreamSource(ALuint source);

private:
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    std::unique_ptr<qoThreadAudio> thread_;
    ALuint bufferNames_[kBufferCount] = {};
    ALuint soundSourceNames_[kSoundSourceCount] = {};
    ALuint streamSourceNames_[kStreamSourceCount] = {};
    bool buffersMade_ = false;
    bool sourcesMade_ = false;
    float sfxVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    std::map<std::string, SoundBuffers> sounds_;
    std::map<std::string, SoundRecord> streams_;
    std::mutex freeLock_;
    std::list<ALuint> freeSoundSources_;
    std::list<ALuint> freeStreamSources_;
    std::list<ALuint> freeBuffers_;
    std::unique_ptr<char, void (*)(void*)> chunkBuffer_;
    ov_callbacks oggCallbacks_{};
};
