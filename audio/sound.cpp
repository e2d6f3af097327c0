/*
 * Runs qo_sound, a reference-counted handle to one playing sound. A short sound plays its two
 * channel buffers on two sources, placed by ApplySourceParams from ComputeMix. A stream plays on
 * one source whose buffers cycle: UpdateStream unqueues finished buffers and posts them to the
 * audio thread, and RefillStream decodes a chunk into each one and queues it. stop and the refill
 * path share streamOpen_, busy_ and ended_, so a stream can be torn down while refills are still
 * running.
 */
#include "audio/sound.h"

#include "audio/audio_system.h"
#include "audio/positional_mix.h"
#include "audio/thread_audio.h"
#include "core/debug_stream.h"

#include <thread>

qo_sound::qo_sound(qoAudio* audio, const std::string& name) : audio_(audio), name_(name) {}

qo_sound::~qo_sound()
{
    // A sound still active when its last reference goes gives back its sources and buffers here.
    stop();
}

void qo_sound::Release()
{
    // Only the call that drops the count from 1 deletes the sound.
    if (refCount_.fetch_sub(1) == 1)
        delete this;
}

bool qo_sound::IsPlaying() const
{
    if (!active_)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(sourceA_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void qo_sound::set_position(float x, float y)
{
    x_ = x;
    y_ = y;
}

float qo_sound::get_time()
{
    // A stopped sound's source may already play someone else's sound.
    if (!active_)
        return 0.0f;
    ALint offset = 0;
    alGetSourcei(sourceA_, AL_SAMPLE_OFFSET, &offset);
    // Multiplies the sample offset by a fixed factor; an offset of 44100 gives 1.0.
    return static_cast<float>(offset) * 2.2675737e-5f;
}

void qo_sound::StartStream(const SoundRecord& record)
{
    // If the decoder fails to open, streamOpen_ stays false and nothing is queued. stop still
    // returns the buffers later.
    if (!stream_.Open(record, audio_->OggCallbacks()))
        return;
    const int channels = stream_.Channels();
    if (channels != 1 && channels != 2)
    {
        debugStream << "Stream has " << channels << " channels, only mono and stereo play: " << name_ << "\n";
        stream_.Close();
        return;
    }
    streamOpen_ = true;
    rate_ = stream_.Rate();
    // Detaches any static buffer so the source can take queued ones.
    alSourcei(sourceA_, AL_BUFFER, 0);
    alSourceRewind(sourceA_);
    alSourcei(sourceA_, AL_LOOPING, AL_FALSE);
    alSourcef(sourceA_, AL_MAX_DISTANCE, 10000.0f);
    if (qoThreadAudio* thread = audio_->Thread())
    {
        // Each buffer is posted once to prime the queue. Later posts come from UpdateStream.
        for (ALuint buffer : buffers_)
            thread->Post(buffer, this, &stream_, rate_);
    }
}

void qo_sound::ApplySourceParams(float listenerX, float listenerY, float listenerZ, float pitch)
{
    if (!active_)
        return;
    MixInput in;
    in.positional = positional_;
    in.streaming = streaming_;
    in.music = music_;
    in.x = x_;
    in.y = y_;
    in.listenerX = listenerX;
    in.listenerY = listenerY;
    in.listenerZ = listenerZ;
    in.pitch = pitch;
    in.sfxVolume = audio_->sfx_volume();
    in.musicVolume = audio_->music_volume();
    in.soundVolume = volume_;
    const MixResult mix = ComputeMix(in);
    // A positional short sound that moved out of range stops itself and frees its sources.
    if (mix.outOfRange)
    {
        stop();
        return;
    }
    alSourcef(sourceA_, AL_GAIN, mix.gain);
    alSourcef(sourceA_, AL_PITCH, mix.pitch);
    if (streaming_)
        return;

    const ALfloat zero[] = {0.0f, 0.0f, 0.0f};
    // pA 0 puts channel A at (0, 0, 100), straight ahead. pA 1 puts it at (100, 0, 0), fully to
    // the side.
    const ALfloat positionA[] = {100.0f * mix.pA, 0.0f, 100.0f * mix.qA};
    const ALfloat directionA[] = {-mix.pA, 0.0f, -mix.qA};
    alSourcefv(sourceA_, AL_POSITION, positionA);
    alSourcefv(sourceA_, AL_DIRECTION, directionA);
    alSourcefv(sourceA_, AL_VELOCITY, zero);
    const ALfloat positionB[] = {100.0f * mix.pB, 0.0f, 100.0f * mix.qB};
    const ALfloat directionB[] = {-mix.pB, 0.0f, -mix.qB};
    alSourcefv(sourceB_, AL_POSITION, positionB);
    alSourcefv(sourceB_, AL_DIRECTION, directionB);
    alSourcefv(sourceB_, AL_VELOCITY, zero);
    alSourcef(sourceB_, AL_GAIN, mix.gain);
    alSourcef(sourceB_, AL_PITCH, mix.pitch);
}

void qo_sound::UpdateStream()
{
    if (ended_)
    {
        // Let what is queued play out; a stream that never started (too short) just ends.
        if (!IsPlaying())
        {
            stop();
            return;
        }
    }
    else if (streaming_ && active_ && streamOpen_ && !IsPlaying() && queuedCount_ >= 3)
    {
        // An underrun: restart. Before its third chunk a stream has not started yet, and starting it
        // here would depend on how the first update races the first refills.
        alSourcePlay(sourceA_);
    }
    if (streaming_ && streamOpen_)
    {
        ALint processed = 0;
        alGetSourcei(sourceA_, AL_BUFFERS_PROCESSED, &processed);
        // Once ended_ is set, unqueued buffers are not posted again, so the stream drains.
        for (ALint i = 0; i < processed; ++i)
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(sourceA_, 1, &buffer);
            if (!ended_)
            {
                if (qoThreadAudio* thread = audio_->Thread())
                    thread->Post(buffer, this, &stream_, rate_);
            }
        }
    }
}

void qo_sound::RefillStream(ALuint buffer, OggStream* decoder, uint32_t rate)
{
    // busy_ counts refills in progress. stop waits for it to reach zero before it unqueues buffers
    // and closes the decoder.
    busy_.fetch_add(1);
    if (streamOpen_)
    {
        if (BufferStreamChunk(buffer, decoder, rate))
            QueueStreamBuffer(buffer);
        // Published only once the last chunk is queued, so the logic thread never stops a stream
        // whose final piece is still on its way.
        if (endPending_)
            ended_ = true;
    }
    busy_.fetch_sub(1);
}

bool qo_sound::BufferStreamChunk(ALuint buffer, OggStream* decoder, uint32_t rate)
{
    char* chunk = audio_->ChunkBuffer();
    // streamOpen_ serves as the wanted flag, so a stop during decoding cuts the chunk short.
    const OggStream::Chunk result = decoder->Read(chunk, qoAudio::kChunkBytes, loop_, streamOpen_);
    if (result.reachedEnd)
        endPending_ = true;
    if (!result.ok || !streamOpen_)
        return false;
    const ALenum format = decoder->Channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    // Clears any stale error so the check below sees only this upload's result.
    alGetError();
    alBufferData(buffer, format, chunk, static_cast<ALsizei>(result.bytes), static_cast<ALsizei>(rate));
    if (const ALenum error = alGetError(); error != AL_NO_ERROR)
    {
        debugStream << "Error Buffering data " << static_cast<int>(error) << "\n"
                    << static_cast<unsigned>(result.bytes) << "\n"
                    << static_cast<unsigned>(buffer) << "\n"
                    << static_cast<unsigned>(rate) << "\n";
        return false;
    }
    return true;
}

void qo_sound::QueueStreamBuffer(ALuint buffer)
{
    // Counted even when the sound was stopped before queueing, which keeps the count moving toward
    // the start threshold.
    queuedCount_.fetch_add(1);
    if (streaming_ && active_ && streamOpen_)
    {
        alSourceQueueBuffers(sourceA_, 1, &buffer);
        // Playback starts only once three chunks have been queued.
        if (!IsPlaying() && queuedCount_ >= 3)
            alSourcePlay(sourceA_);
    }
}

void qo_sound::stop()
{
    if (!active_)
        return;
    alSourceStop(sourceA_);
    if (!streaming_)
        alSourceStop(sourceB_);
    if (streaming_)
    {
        // The exchange lets only one caller run the teardown. It also makes every running Read
        // stop at its next check.
        if (streamOpen_.exchange(false))
        {
            while (busy_.load() > 0)
                std::this_thread::yield();
            ALint queued = 0;
            alGetSourcei(sourceA_, AL_BUFFERS_QUEUED, &queued);
            for (ALint i = 0; i < queued; ++i)
            {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(sourceA_, 1, &buffer);
            }
            stream_.Close();
        }
        // Also when the decoder never opened: the four buffers were taken all the same.
        audio_->ReturnBuffers(buffers_, 4);
    }
    ReleaseSources();
    loop_ = false;
    streaming_ = false;
    streamOpen_ = false;
}

void qo_sound::ReleaseSources()
{
    active_ = false;
    // Read before stop resets streaming_, which it does only after this call, so a stream frees
    // one source and a short sound frees two.
    const bool stream = streaming_;
    const ALuint sources[2] = {sourceA_, sourceB_};
    const int count = stream ? 1 : 2;
    for (int i = 0; i < count; ++i)
    {
        alSourceStop(sources[i]);
        alSourceRewind(sources[i]);
        alSourcei(sources[i], AL_BUFFER, 0);
        alSourceStop(sources[i]);
    }
    if (stream)
    {
        audio_->ReturnStreamSource(sourceA_);
    }
    else
    {
        audio_->ReturnSoundSource(sourceA_);
        audio_->ReturnSoundSource(sourceB_);
    }
}
