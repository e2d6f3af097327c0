/*
 * Runs the engine's OpenAL audio system. Initialise opens a device and context, creates fixed
 * pools of buffer and source names, fills the free lists and then starts the audio thread.
 * LoadSound decodes a short sound into one mono buffer per channel. LoadStream only reads a whole
 * Ogg file into a pool block, kept by name. PlaySound and PlayStream build a qo_sound and give it
 * two sound sources, or one stream source plus buffers, taken from the free lists under freeLock_.
 * Stopped sounds hand these back through the Return methods. The destructor undoes all of this in
 * reverse, thread first.
 */
#include "audio/audio_system.h"

#include "audio/ogg_memory_reader.h"
#include "audio/sound.h"
#include "audio/sound_file.h"
#include "audio/thread_audio.h"
#include "core/debug_stream.h"
#include "core/memory_pool.h"
#include "core/path_safety.h"
#include "core/whole_file.h"

namespace
{

// The whole file in one memory-pool block owned by `owner`.
bool ReadStreamFile(const std::string& path, std::shared_ptr<const unsigned char>& owner, uint32_t& size)
{
    // The memory reader keeps 32-bit positions.
    return ReadWholeFileInto(path, 0xFFFFFFFFu,
                             [&](size_t length) -> void*
                             {
                                 // One spare byte keeps an empty file's block a real one.
                                 auto* data = static_cast<unsigned char*>(PoolAlloc(length + 1));
                                 // When the pool has no block, owner and size keep their earlier
                                 // values and the null goes back to the reader.
                                 if (data == nullptr)
                                     return nullptr;
                                 // The deleter gives the block back to the pool, so the data lives
                                 // as long as any SoundRecord holding a copy of owner, including
                                 // the copy an open stream keeps.
                                 owner = std::shared_ptr<const unsigned char>(
                                     data,
                                     [](const unsigned char* p) { PoolFree(const_cast<unsigned char*>(p)); });
                                 // size is the file's own length, without the spare byte.
                                 size = static_cast<uint32_t>(length);
                                 return data;
                             }) == WholeFileRead::Read;
}

// LoadSound and LoadStream both check with this before building a path under content/audio/. An
// empty folder means the audio root itself.
bool IsSafeSoundPath(const std::string& folder, const std::string& name)
{
    // The folder may name sub-folders of the audio content ("music/"), nothing above or beside it.
    return (folder.empty() || IsSafeRelativePath(folder)) && IsSafeFileName(name);
}

// Logs a failed generate call by name for the two errors it knows. Any other code prints a
// placeholder line.
void LogGenError(ALenum error)
{
    if (error == AL_INVALID_VALUE)
        debugStream << "INVALID_VALUE"
                    << "\n";
    else if (error == AL_OUT_OF_MEMORY)
        debugStream << "OUT_OF_MEMORY"
                    << "\n";
    else
        debugStream << "......\n";
}

} // namespace

// One chunk buffer is taken from the pool for the whole system and freed with PoolFree. Stream
// refills decode into it one at a time.
qoAudio::qoAudio()
    : chunkBuffer_(static_cast<char*>(PoolAlloc(kChunkBytes)), PoolFree),
      oggCallbacks_(MakeOggMemoryCallbacks())
{
}

qoAudio::~qoAudio()
{
    // The thread reads stream data and the chunk buffer and calls into OpenAL: it goes first.
    thread_.reset();
    // Stream records hold the file blocks the thread decoded from, so they are cleared only after
    // the thread is gone.
    streams_.clear();
    sounds_.clear();
    // Names are deleted only when their creation succeeded, and while the context still exists.
    if (context_)
    {
        if (sourcesMade_)
        {
            alDeleteSources(kSoundSourceCount, soundSourceNames_);
            alDeleteSources(kStreamSourceCount, streamSourceNames_);
        }
        if (buffersMade_)
            alDeleteBuffers(kBufferCount, bufferNames_);
        // The context is detached before it is destroyed, but only when it is the current one.
        if (alcGetCurrentContext() == context_)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
    }
    if (device_)
        alcCloseDevice(device_);
}

bool qoAudio::Initialise()
{
    // A named device is tried first; when it is missing, the default device is used.
    device_ = alcOpenDevice("Generic Software");
    if (!device_)
        device_ = alcOpenDevice(nullptr);
    if (device_)
    {
        // Asks for 96 mono and 16 stereo sources, the same counts as kSoundSourceCount and
        // kStreamSourceCount. The trailing 0 ends the list.
        const ALCint attributes[] = {ALC_REFRESH, 60, ALC_MONO_SOURCES, 96, ALC_STEREO_SOURCES, 16, 0};
        context_ = alcCreateContext(device_, attributes);
        if (!context_)
        {
            // Clears any pending error, then retries with the device's default attributes.
            alGetError();
            context_ = alcCreateContext(device_, nullptr);
        }
        if (context_)
            alcMakeContextCurrent(context_);
    }
    // One check covers a missing device, a missing context and any error left by making the
    // context current.
    if (!device_ || !context_ || alGetError() != AL_NO_ERROR)
    {
        debugStream << "Error initialising.\n";
        return false;
    }
    // Gain and pan are the engine's own; OpenAL must not attenuate by distance on top.
    alDistanceModel(AL_NONE);

    // The listener never moves. Sounds are placed around it by ApplySourceParams, which sets each
    // source's position and not the listener's.
    const ALfloat position[] = {0.0f, 0.0f, 1.0f};
    const ALfloat velocity[] = {0.0f, 0.0f, 0.0f};
    const ALfloat orientation[] = {0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f};
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_VELOCITY, velocity);
    alListenerfv(AL_ORIENTATION, orientation);
    if (alGetError() != AL_NO_ERROR)
    {
        debugStream << "Error setting listener.\n";
        return false;
    }

    // All kBufferCount buffers are made in one call. On failure buffersMade_ stays false, so the
    // destructor deletes nothing.
    alGenBuffers(kBufferCount, bufferNames_);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR)
    {
        debugStream << "Error generating buffers.\n";
        LogGenError(error);
        return false;
    }
    buffersMade_ = true;

    alGenSources(kSoundSourceCount, soundSourceNames_);
    alGenSources(kStreamSourceCount, streamSourceNames_);
    if (alGetError() != AL_NO_ERROR)
    {
        debugStream << "Error generating sources.\n";
        return false;
    }
    // Set only when both source generations report no error. Only then does the destructor delete
    // sources.
    sourcesMade_ = true;

    {
        // The lists are filled under the lock, the same as every other access to them, even though
        // the thread has not started yet.
        std::lock_guard<std::mutex> guard(freeLock_);
        freeBuffers_.assign(std::begin(bufferNames_), std::end(bufferNames_));
        freeSoundSources_.assign(std::begin(soundSourceNames_), std::end(soundSourceNames_));
        freeStreamSources_.assign(std::begin(streamSourceNames_), std::end(streamSourceNames_));
    }

    oggCallbacks_ = MakeOggMemoryCallbacks();

    // The thread starts last, once the pools and the free lists exist.
    thread_ = std::make_unique<qoThreadAudio>(this);
    thread_->Start();
    return true;
}

size_t qoAudio::FreeBufferCount()
{
    std::lock_guard<std::mutex> guard(freeLock_);
    return freeBuffers_.size();
}

size_t qoAudio::FreeSoundSourceCount()
{
    std::lock_guard<std::mutex> guard(freeLock_);
    return freeSoundSources_.size();
}

size_t qoAudio::FreeStreamSourceCount()
{
    std::lock_guard<std::mutex> guard(freeLock_);
    return freeStreamSources_.size();
}

// All or nothing: with one buffer free and count 2 it returns false and takes none. Names come
// from the front of the list.
bool qoAudio::TakeBuffers(ALuint* out, int count)
{
    std::lock_guard<std::mutex> guard(freeLock_);
    if (freeBuffers_.size() < static_cast<size_t>(count))
        return false;
    for (int i = 0; i < count; ++i)
    {
        out[i] = freeBuffers_.front();
        freeBuffers_.pop_front();
    }
    return true;
}

// Returned names go to the back, so the oldest free names are reused first.
void qoAudio::ReturnBuffers(const ALuint* buffers, int count)
{
    std::lock_guard<std::mutex> guard(freeLock_);
    freeBuffers_.insert(freeBuffers_.end(), buffers, buffers + count);
}

void qoAudio::ReturnSoundSource(ALuint source)
{
    std::lock_guard<std::mutex> guard(freeLock_);
    freeSoundSources_.push_back(source);
}

void qoAudio::ReturnStreamSource(ALuint source)
{
    std::lock_guard<std::mutex> guard(freeLock_);
    freeStreamSources_.push_back(source);
}

// Each sound is kept as two mono buffers, left and right. It tries the Ogg file first and falls
// back to a WAV file of the same base name.
void qoAudio::LoadSound(const std::string& folder, const std::string& name)
{
    if (!IsSafeSoundPath(folder, name))
    {
        debugStream << "Error opening sound file: " << name << "\n";
        return;
    }
    SoundBuffers pair;
    ALuint taken[2];
    // The two buffers are taken before any decoding starts.
    if (!TakeBuffers(taken, 2))
    {
        debugStream << "Can't load sound, no buffers free: " << name << "\n";
        return;
    }
    pair.left = taken[0];
    pair.right = taken[1];

    const std::string base = "content/audio/" + folder + name;
    DecodedSound decoded;
    bool loaded = DecodeOggFile(base + ".ogg", name, decoded);
    if (!loaded)
    {
        // Reset so nothing from the failed Ogg decode mixes into the WAV result.
        decoded = DecodedSound{};
        loaded = DecodeWaveFile(base + ".wav", name, decoded);
        if (loaded && decoded.rate != 44100)
            debugStream << "FFFFFFF\nFFFFF\nFFF\nFF\nF\nF\n";
    }
    if (loaded)
    {
        // Each channel is uploaded as 16-bit mono at the decoded rate. For example, 44100 samples
        // give 88200 bytes.
        alBufferData(pair.left, AL_FORMAT_MONO16, decoded.left.data(),
                     static_cast<ALsizei>(decoded.left.size() * sizeof(int16_t)),
                     static_cast<ALsizei>(decoded.rate));
        alBufferData(pair.right, AL_FORMAT_MONO16, decoded.right.data(),
                     static_cast<ALsizei>(decoded.right.size() * sizeof(int16_t)),
                     static_cast<ALsizei>(decoded.rate));
    }
    // Stored under the bare name, which replaces any earlier entry with that name.
    sounds_[name] = pair;
}

// Reads the file only. Decoding starts when PlayStream opens a decoder over a copy of this record,
// and loopPoint travels with it.
void qoAudio::LoadStream(const std::string& folder, const std::string& name, uint32_t loopPoint)
{
    if (!IsSafeSoundPath(folder, name))
        return;
    const std::string path = "content/audio/" + folder + name + ".ogg";
    SoundRecord record;
    // If the read fails, any earlier stream under this name stays as it was.
    if (!ReadStreamFile(path, record.owner, record.size))
        return;
    // data points into the block owned by owner, and the read cursor starts at 0.
    record.data = record.owner.get();
    record.position = 0;
    record.loopPoint = loopPoint;
    record.name = name;
    record.path = path;
    streams_[name] = std::move(record);
}

qo_sound* qoAudio::PlaySound(const std::string& name, float pitch, float listenerX, float listenerY,
                             float listenerZ, bool loop, float volume, bool positional, float x, float y)
{
    // Checked before anything is taken. For example, dx 1500, dy 1500 and dz 0 give 4,500,000,
    // which is over 4,000,000, so it returns nullptr. This is the same bound as
    // kAudibleRangeSquared.
    if (positional)
    {
        const float dx = x - listenerX;
        const float dy = y - listenerY;
        const float dz = -listenerZ;
        if (dx * dx + dy * dy + dz * dz > 4000000.0f)
            return nullptr;
    }
    const auto found = sounds_.find(name);
    if (found == sounds_.end())
        return nullptr;

    ALuint sourceA = 0;
    ALuint sourceB = 0;
    {
        std::lock_guard<std::mutex> guard(freeLock_);
        // One source per channel. Both are taken under a single lock, so no other taker can get
        // between them.
        if (freeSoundSources_.size() < 2)
        {
            debugStream << "Can't play sound, no sources free!\n";
            return nullptr;
        }
        sourceA = freeSoundSources_.front();
        freeSoundSources_.pop_front();
        sourceB = freeSoundSources_.front();
        freeSoundSources_.pop_front();
    }

    auto* sound = new qo_sound(this, name);
    sound->positional_ = positional;
    sound->sourceA_ = sourceA;
    sound->sourceB_ = sourceB;
    sound->loop_ = loop;
    sound->active_ = true;
    sound->buffers_[0] = found->second.left;
    sound->buffers_[2] = found->second.right;
    alSourceStop(sourceA);
    alSourceStop(sourceB);
    sound->volume_ = volume;
    sound->x_ = x;
    sound->y_ = y;
    // active_ must already be true here, or this call returns without setting gain, pitch or
    // position.
    sound->ApplySourceParams(listenerX, listenerY, listenerZ, pitch);

    const ALuint sources[2] = {sourceA, sourceB};
    const ALuint buffers[2] = {found->second.left, found->second.right};
    for (int i = 0; i < 2; ++i)
    {
        // Each source is rewound, given its channel's buffer and its loop flag. Both start back to
        // back so the channels stay together.
        alSourceRewind(sources[i]);
        alSourcei(sources[i], AL_BUFFER, static_cast<ALint>(buffers[i]));
        alSourcei(sources[i], AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(sources[i], AL_MAX_DISTANCE, 10000.0f);
    }
    alSourcePlay(sourceA);
    alSourcePlay(sourceB);
    return sound;
}

// Always returns a sound. An unknown stream or empty pools leave it inactive, so it never plays.
qo_sound* qoAudio::PlayStream(const std::string& name, uint32_t music, float x, float y, bool loop,
                              float volume, float pitch, float listenerX, float listenerY, float listenerZ)
{
    auto* sound = new qo_sound(this, name);
    sound->music_ = music;

    const auto found = streams_.find(name);
    if (found == streams_.end())
        return sound;
    ALuint source = 0;
    {
        std::lock_guard<std::mutex> guard(freeLock_);
        // Both pools are checked before anything is taken, so a refusal takes nothing.
        if (freeStreamSources_.empty() || freeBuffers_.size() < 4)
            return sound;
        source = freeStreamSources_.front();
        freeStreamSources_.pop_front();
        // Takes one buffer from the front of the list for each slot of the sound's buffer array.
        for (ALuint& buffer : sound->buffers_)
        {
            buffer = freeBuffers_.front();
            freeBuffers_.pop_front();
        }
    }
    sound->sourceA_ = source;
    sound->active_ = true;
    sound->loop_ = loop;
    alSourceStop(source);
    sound->volume_ = volume;
    sound->x_ = x;
    sound->y_ = y;
    sound->streaming_ = true;
    // Stays 0 until StartStream reads the decoder's rate.
    sound->rate_ = 0;
    sound->ApplySourceParams(listenerX, listenerY, listenerZ, pitch);
    // Opens the decoder and posts each buffer to the audio thread for its first fill.
    sound->StartStream(found->second);
    return sound;
}
