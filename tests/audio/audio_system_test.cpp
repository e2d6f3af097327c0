/*
 * Exercises qoAudio, qo_audio_scene, qo_sound and the audio thread on the null OpenAL output. Each
 * test checks the pool counts of buffers, sound sources and stream sources before and after each
 * play, stop and release. The counts show the accounting: a loaded sound takes two buffers and a
 * playing sound two sources. An active stream takes one stream source and four buffers, so the 96
 * sound sources allow 48 sounds at once. Scene tests drive update_sounds through RunScene, which
 * polls with WaitUntil while ticking the scene. Thread tests post refill jobs directly and watch
 * reference counts return to one.
 */
#include "audio/audio_scene.h"
#include "audio/audio_system.h"
#include "audio/sound.h"
#include "audio/thread_audio.h"

#include "tests/audio/ogg_encoder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr long kRate = 44100;
// Taken as 16-bit stereo, four bytes per frame, so this is how many frames fill one chunk.
constexpr size_t kChunkFrames = qoAudio::kChunkBytes / 4;

// Polls until `done` holds, or fails the test once the deadline passes.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds deadline = std::chrono::seconds(10),
               const std::function<void()>& step = {})
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // Checks first, then runs step and sleeps 5 ms; the extra check after the deadline catches a
    // condition that came true during the final sleep.
    while (std::chrono::steady_clock::now() < end)
    {
        if (done())
            return true;
        if (step)
            step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// A content tree of encoded sounds, the working directory inside it, and an initialised audio system on
// OpenAL Soft's null output (the test environment selects it).
class AudioSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        audio_ = std::make_unique<qoAudio>();
        ASSERT_TRUE(audio_->Initialise()) << "no OpenAL device could be opened";
        ASSERT_NE(audio_->Device(), nullptr);
    }

    void TearDown() override { audio_.reset(); }

    // frames counts per channel at half amplitude on every side, so 22050 frames at 44100 Hz is
    // half a second.
    void WriteOgg(const std::string& relative, size_t frames, int channels = 2, long rate = kRate)
    {
        std::vector<float> amplitudes(static_cast<size_t>(channels), 0.5f);
        dir_.Write("content/audio/" + relative,
                   EncodeOgg(Tone(frames, channels, 330.0f, rate, amplitudes), channels, rate));
    }

    // Ticks the scene the way the logic thread does, until `done` or the deadline.
    bool RunScene(qo_audio_scene& scene, const std::function<bool()>& done,
                  std::chrono::milliseconds deadline = std::chrono::seconds(10))
    {
        // Pitch 1 and the listener at the origin on every tick.
        return WaitUntil(done, deadline, [&] { scene.update_sounds(1.0f, vec3{0, 0, 0}, vec3{0, 0, 0}); });
    }

    TempDir dir_;
    ScopedWorkingDir cwd_{dir_.path()};
    std::unique_ptr<qoAudio> audio_;
};

} // namespace

TEST_F(AudioSystemTest, StartsWithEveryBufferAndSourceFree)
{
    // Starting pool sizes that every later test measures against.
    EXPECT_EQ(audio_->FreeBufferCount(), 960u);
    EXPECT_EQ(audio_->FreeSoundSourceCount(), 96u);
    EXPECT_EQ(audio_->FreeStreamSourceCount(), 16u);
    ASSERT_NE(audio_->Thread(), nullptr);
    EXPECT_TRUE(audio_->Thread()->IsRunning());
    ALint model = 0;
    // With no distance model OpenAL attenuates nothing itself, so the gains checked below come
    // only from the system's own calculation.
    model = alGetInteger(AL_DISTANCE_MODEL);
    EXPECT_EQ(model, AL_NONE);
}

TEST_F(AudioSystemTest, ShortSoundTakesTwoSourcesAndGivesThemBack)
{
    WriteOgg("sfx/beep.ogg", 22050);
    audio_->LoadSound("sfx/", "beep");
    // Loading takes two buffers, one per side, and they stay taken after the sound stops.
    EXPECT_EQ(audio_->FreeBufferCount(), 958u);

    // The three values after the pitch place the listener and the two after the positional flag
    // place the sound, as the distance tests below read them; the sixth is the loop flag and the
    // seventh the volume.
    qo_sound* sound = audio_->PlaySound("beep", 1.0f, 0, 0, 0, false, 1.0f, false, 0, 0);
    ASSERT_NE(sound, nullptr);
    // Two sources per sound: 96 become 94.
    EXPECT_EQ(audio_->FreeSoundSourceCount(), 94u);
    EXPECT_TRUE(sound->IsActive());
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->get_sound_name(), "beep");

    sound->stop();
    EXPECT_FALSE(sound->IsActive());
    EXPECT_EQ(audio_->FreeSoundSourceCount(), 96u);
    // The loaded sound keeps its buffers.
    EXPECT_EQ(audio_->FreeBufferCount(), 958u);
    EXPECT_FLOAT_EQ(sound->get_time(), 0.0f);
    sound->Release();

    // Releasing the last reference of a playing sound stops it too.
    sound = audio_->PlaySound("beep", 1.0f, 0, 0, 0, true, 1.0f, false, 0, 0);
    ASSERT_NE(sound, nullptr);
    // Looping, so only releasing it stops it; the two sources are back right after the call.
    sound->Release();
    EXPECT_EQ(audio_->FreeSoundSourceCount(), 96u);
}

TEST_F(AudioSystemTest, FortyNinthConcurrentSoundIsRefused)
{
    WriteOgg("sfx/beep.ogg", 22050);
    audio_->LoadSound("sfx/", "beep");
    std::vector<qo_sound*> sounds;
    // 48 looping sounds use all 96 sound sources, two each.
    for (int i = 0; i < 48; ++i)
    {
        qo_sound* sound = audio_->PlaySound("beep", 1.0f, 0, 0, 0, true, 1.0f, false, 0, 0);
        ASSERT_NE(sound, nullptr) << i;
        sounds.push_back(sound);
    }
    EXPECT_EQ(audio_->FreeSoundSourceCount(), 0u);
    // The refusal is reported on stderr and checked word for word.
    testing::internal::CaptureStderr();
    EXPECT_EQ(audio_->PlaySound("beep", 1.0f, 0, 0, 0, true, 1.0f, false, 0, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't play sound, no sources free!\n");

    // Giving back one sound frees exactly the two sources the next play needs.
    sounds.back()->Release();
    sounds.pop_back();
    qo_sound* again = audio_->PlaySound("beep", 1.0f, 0, 0, 0, true, 1.0f, false, 0, 0);
    EXPECT_NE(again, nullptr);
    sounds.push_back(again);
    for (qo_sound* sound : sounds)
        sound->Release();
    EXPECT_EQ(audio_->FreeSoundSourceCount(), 96u);
}

TEST_F(AudioSystemTest, UnknownNamesPlayNothing)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(audio_->PlaySound("nothing", 1.0f, 0, 0, 0, false, 1.0f, false, 0, 0), nullptr);
    // An unknown stream name still returns a handle, inactive and holding no stream source or
    // buffers, while an unknown sound returns null; neither writes to stderr.
    qo_sound* stream = audio_->PlayStream("nothing", 0, 0, 0, false, 1.0f, 1.0f, 0, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->IsActive());
    EXPECT_EQ(stream->get_sound_name(), "nothing");
    stream->Release();
    EXPECT_EQ(audio_->FreeStreamSourceCount(), 16u);
    EXPECT_EQ(audio_->FreeBufferCount(), 960u);
}

TEST_F(AudioSystemTest, PositionalSoundsBeyond2000UnitsAreCutOff)
{
    WriteOgg("sfx/beep.ogg", 88200);
    audio_->LoadSound("sfx/", "beep");
    // A sound 2001 units to the side of a listener at the origin is past the 2000-unit reach and
    // refused at play time.
    EXPECT_EQ(audio_->PlaySound("beep", 1.0f, 0, 0, 0, false, 1.0f, true, 2001, 0), nullptr);
    // Depth counts: the listener 1500 units back puts a sound 1400 to the side out of reach.
    EXPECT_EQ(audio_->PlaySound("beep", 1.0f, 0, 0, -1500, false, 1.0f, true, 1400, 0), nullptr);

    qo_audio_scene* scene = new qo_audio_scene(audio_.get());
    qo_sound* sound = scene->play_sound("beep", 1999.0f, 0.0f, true, 1.0f, true);
    ASSERT_NE(sound, nullptr);
    // Two references: the caller's and the one the scene keeps in its list.
    EXPECT_EQ(sound->RefCount(), 2);
    EXPECT_EQ(scene->SoundCount(), 1u);
    // Listener still at the origin, 1999 units away, so it keeps playing.
    scene->update_sounds(1.0f, vec3{0, 0, 0}, vec3{0, 0, 0});
    EXPECT_TRUE(sound->IsActive());
    EXPECT_EQ(scene->SoundCount(), 1u);

    // The listener moves away: the first update beyond reach stops it, the next drops it.
    scene->update_sounds(1.0f, vec3{-2, 0, 0}, vec3{0, 0, 0});
    EXPECT_FALSE(sound->IsActive());
    EXPECT_EQ(audio_->FreeSoundSourceCount(), 96u);
    scene->update_sounds(1.0f, vec3{-2, 0, 0}, vec3{0, 0, 0});
    EXPECT_EQ(scene->SoundCount(), 0u);
    // Dropping it from the list gave back the scene's reference.
    EXPECT_EQ(sound->RefCount(), 1);
    sound->Release();
    scene->Release();
}

TEST_F(AudioSystemTest, SourcesGetTheComputedGainPitchAndPlace)
{
    WriteOgg("sfx/beep.ogg", 88200);
    audio_->LoadSound("sfx/", "beep");
    // The sfx volume multiplies into each source's gain.
    audio_->set_volume_sfx(0.5f);
    qo_sound* sound = audio_->PlaySound("beep", 0.75f, 0, 0, -20, true, 0.8f, true, 100, 0);
    ASSERT_NE(sound, nullptr);
    ALfloat gainA = 0, gainB = 0, pitchA = 0, pitchB = 0;
    alGetSourcef(sound->SourceA(), AL_GAIN, &gainA);
    alGetSourcef(sound->SourceB(), AL_GAIN, &gainB);
    alGetSourcef(sound->SourceA(), AL_PITCH, &pitchA);
    alGetSourcef(sound->SourceB(), AL_PITCH, &pitchB);
    // dz = 20: h 420, distance sqrt(100^2 + 420^2) / 512 < 1, so g = 0.96666664.
    EXPECT_NEAR(gainA, 0.5f * 0.96666664f * 0.8f, 1e-6f);
    EXPECT_NEAR(gainB, gainA, 1e-6f);
    // The pitch argument reaches both sources unchanged.
    EXPECT_FLOAT_EQ(pitchA, 0.75f);
    EXPECT_FLOAT_EQ(pitchB, 0.75f);
    ALfloat posA[3], posB[3];
    alGetSourcefv(sound->SourceA(), AL_POSITION, posA);
    alGetSourcefv(sound->SourceB(), AL_POSITION, posB);
    // k = 1/400: left channel at (100 - 200) / 400, right at (100 + 200) / 400.
    EXPECT_NEAR(posA[0], -25.0f, 1e-4f);
    EXPECT_NEAR(posB[0], 75.0f, 1e-4f);
    // The z coordinate keeps the left source 100 units from the origin: x' = -0.25, so z =
    // 100·sqrt(1 − 0.25²).
    EXPECT_NEAR(posA[2], 100.0f * std::sqrt(1.0f - 0.0625f), 1e-3f);

    // Volume changes take effect at the next update.
    sound->set_volume(0.4f);
    EXPECT_FLOAT_EQ(sound->get_volume(), 0.4f);
    // The last argument here is 0, and the gain then reads 0 whatever volume was just set.
    sound->ApplySourceParams(0, 0, -20, 0.0f);
    alGetSourcef(sound->SourceA(), AL_GAIN, &gainA);
    EXPECT_FLOAT_EQ(gainA, 0.0f) << "a frozen game silences effects";
    sound->Release();
}

TEST_F(AudioSystemTest, GetTimeCountsSamplesAt44100WhateverTheRate)
{
    // Each pass rewrites and reloads the same name at a different file rate.
    for (const long rate : {44100L, 22050L})
    {
        SCOPED_TRACE(rate);
        WriteOgg("sfx/long.ogg", 100000, 2, rate);
        audio_->LoadSound("sfx/", "long");
        qo_sound* sound = audio_->PlaySound("long", 1.0f, 0, 0, 0, false, 1.0f, false, 0, 0);
        ASSERT_NE(sound, nullptr);
        // Waits for playback to start, so the offset set next is read from a running source.
        EXPECT_TRUE(WaitUntil([&] { return sound->get_time() > 0.0f; }));
        alSourcePause(sound->SourceA());
        // 66150 samples divided by 44100 gives 1.5 seconds for both file rates.
        alSourcei(sound->SourceA(), AL_SAMPLE_OFFSET, 66150);
        EXPECT_FLOAT_EQ(sound->get_time(), 1.5f);
        sound->Release();
    }
}

TEST_F(AudioSystemTest, LoadedBuffersKeepTheFileRateAndMonoFillsBothSides)
{
    // 11025 mono frames at 22050 Hz, half a second.
    WriteOgg("sfx/mono.ogg", 11025, 1, 22050);
    audio_->LoadSound("sfx/", "mono");
    qo_sound* sound = audio_->PlaySound("mono", 1.0f, 0, 0, 0, false, 1.0f, false, 0, 0);
    ASSERT_NE(sound, nullptr);
    for (ALuint source : {sound->SourceA(), sound->SourceB()})
    {
        ALint buffer = 0, frequency = 0, size = 0, channels = 0;
        alGetSourcei(source, AL_BUFFER, &buffer);
        alGetBufferi(static_cast<ALuint>(buffer), AL_FREQUENCY, &frequency);
        alGetBufferi(static_cast<ALuint>(buffer), AL_SIZE, &size);
        alGetBufferi(static_cast<ALuint>(buffer), AL_CHANNELS, &channels);
        // The buffer keeps the file's 22050 Hz rate.
        EXPECT_EQ(frequency, 22050);
        EXPECT_EQ(channels, 1);
        // Half a second on each side, as long as the file.
        EXPECT_EQ(size, 11025 * 2);
    }
    sound->Release();
}

TEST_F(AudioSystemTest, WaveFallbackAndReloadingTakeBuffers)
{
    // A 22050 Hz WAV: loaded, with the rate warning on the log.
    std::string wav = "RIFF";
    // Little-endian writers for the header fields.
    auto u32 = [&wav](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            wav.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&wav](uint16_t v)
    {
        wav.push_back(static_cast<char>(v));
        wav.push_back(static_cast<char>(v >> 8));
    };
    // RIFF size: the 36 header bytes after this field plus the 400 data bytes.
    u32(36 + 400);
    wav += "WAVEfmt ";
    u32(16);
    // fmt fields in order: PCM format 1, two channels, 22050 Hz, byte rate 22050 × 4, block align
    // 4, 16 bits per sample.
    u16(1);
    u16(2);
    u32(22050);
    u32(22050 * 4);
    u16(4);
    u16(16);
    wav += "data";
    u32(400);
    // 400 data bytes, 100 stereo frames.
    wav.append(400, '\x10');
    dir_.Write("content/audio/sfx/hit.wav", wav);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    audio_->LoadSound("sfx/", "hit");
    const std::string log = testing::internal::GetCapturedStderr();
    // This line on stdout shows the WAV path was read after the Ogg open failed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "wave file \"content/audio/sfx/hit.wav\"\n");
    EXPECT_EQ(log, "Error opening sound file: hit\nFFFFFFF\nFFFFF\nFFF\nFF\nF\nF\n");
    EXPECT_TRUE(audio_->IsSoundLoaded("hit"));
    EXPECT_EQ(audio_->FreeBufferCount(), 958u);

    // Neither file exists: the name is stored all the same and plays silent sources.
    testing::internal::CaptureStdout();
    audio_->LoadSound("sfx/", "ghost");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(audio_->IsSoundLoaded("ghost"));
    // Even with neither file present the name takes two more buffers.
    EXPECT_EQ(audio_->FreeBufferCount(), 956u);
    qo_sound* ghost = audio_->PlaySound("ghost", 1.0f, 0, 0, 0, false, 1.0f, false, 0, 0);
    ASSERT_NE(ghost, nullptr);
    ghost->Release();

    testing::internal::CaptureStdout();
    audio_->LoadSound("sfx/", "hit");
    testing::internal::GetCapturedStdout();
    // Loading hit again takes a further pair, 956 down to 954.
    EXPECT_EQ(audio_->FreeBufferCount(), 954u);
}

TEST_F(AudioSystemTest, StreamIsRefilledAndEndsAfterPlayingOut)
{
    // 7 full chunks and a partial one: about 1.1 seconds.
    const size_t frames = kChunkFrames * 7 + 3000;
    WriteOgg("music/song.ogg", frames);
    audio_->LoadStream("music/", "song", 0);
    ASSERT_TRUE(audio_->IsStreamLoaded("song"));

    qo_audio_scene* scene = new qo_audio_scene(audio_.get());
    // Starting the stream takes one stream source and four buffers.
    qo_sound* stream = scene->play_stream("song", 0, 0.0f, 0.0f, false, 1.0f);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(audio_->FreeStreamSourceCount(), 15u);
    EXPECT_EQ(audio_->FreeBufferCount(), 956u);
    EXPECT_TRUE(stream->IsStreaming());

    bool played = false;
    EXPECT_TRUE(RunScene(*scene,
                         [&]
                         {
                             // IsPlaying is sampled on every poll, because the stream may start
                             // and finish between two checks.
                             played = played || stream->IsPlaying();
                             return scene->SoundCount() == 0;
                         }));
    EXPECT_TRUE(played);
    // Every chunk, the short last one too, went through the source.
    EXPECT_EQ(stream->QueuedCount(), 8u);
    EXPECT_FALSE(stream->IsActive());
    EXPECT_EQ(audio_->FreeStreamSourceCount(), 16u);
    // Ending on its own gave back the source and all four buffers without a stop call.
    EXPECT_EQ(audio_->FreeBufferCount(), 960u);
    stream->Release();
    scene->Release();
}

TEST_F(AudioSystemTest, StreamShorterThanThreeChunksNeverStarts)
{
    // One full chunk and 100 frames more, two chunks in all.
    WriteOgg("music/short.ogg", kChunkFrames + 100);
    audio_->LoadStream("music/", "short", 0);
    qo_audio_scene* scene = new qo_audio_scene(audio_.get());
    qo_sound* stream = scene->play_stream("short", 0, 0.0f, 0.0f, false, 1.0f);
    bool played = false;
    EXPECT_TRUE(RunScene(*scene,
                         [&]
                         {
                             played = played || stream->IsPlaying();
                             return scene->SoundCount() == 0;
                         }));
    // Short of three chunks, the stream ends without ever having played.
    EXPECT_FALSE(played);
    EXPECT_EQ(audio_->FreeBufferCount(), 960u);
    stream->Release();
    scene->Release();
}

TEST_F(AudioSystemTest, LoopingStreamKeepsRefillingUntilStopped)
{
    const size_t frames = kChunkFrames * 2 + 500; // ten chunks hold almost five passes
    WriteOgg("music/loop.ogg", frames);
    struct Case
    {
        uint32_t loopPoint;
    };
    for (const Case c : {Case{0}, Case{4000}})
    {
        SCOPED_TRACE(c.loopPoint);
        // The same name is loaded again with the case's loop point.
        audio_->LoadStream("music/", "loop", c.loopPoint);
        qo_audio_scene* scene = new qo_audio_scene(audio_.get());
        qo_sound* stream = scene->play_stream("loop", 1, 0.0f, 0.0f, true, 1.0f);
        // Several passes go through while the stream keeps playing.
        bool played = false;
        EXPECT_TRUE(RunScene(*scene,
                             [&]
                             {
                                 played = played || stream->IsPlaying();
                                 // Ten queued chunks from a file of under three means the stream
                                 // wrapped several times.
                                 return stream->QueuedCount() >= 10;
                             }));
        EXPECT_TRUE(played);
        EXPECT_TRUE(stream->IsActive());
        EXPECT_FALSE(stream->HasEnded());
        EXPECT_EQ(scene->SoundCount(), 1u);
        // stop closes the stream and gives its buffers and source back at once; the scene drops
        // the handle only on its next update.
        stream->stop();
        EXPECT_FALSE(stream->IsStreamOpen());
        EXPECT_EQ(audio_->FreeBufferCount(), 960u);
        EXPECT_EQ(audio_->FreeStreamSourceCount(), 16u);
        scene->update_sounds(1.0f, vec3{0, 0, 0}, vec3{0, 0, 0});
        EXPECT_EQ(scene->SoundCount(), 0u);
        stream->Release();
        scene->Release();
    }
}

TEST_F(AudioSystemTest, LoopPointPastTheEndEndsTheStream)
{
    WriteOgg("music/bad.ogg", kChunkFrames * 4);
    // A loop point far past the four-chunk file: after the four chunks the stream ends instead of
    // looping.
    audio_->LoadStream("music/", "bad", 10000000);
    qo_audio_scene* scene = new qo_audio_scene(audio_.get());
    qo_sound* stream = scene->play_stream("bad", 1, 0.0f, 0.0f, true, 1.0f);
    EXPECT_TRUE(RunScene(*scene, [&] { return scene->SoundCount() == 0; }));
    EXPECT_EQ(stream->QueuedCount(), 4u);
    EXPECT_EQ(audio_->FreeBufferCount(), 960u);
    stream->Release();
    scene->Release();
}

TEST_F(AudioSystemTest, StreamsWithoutFreeSourcesStaySilent)
{
    WriteOgg("music/song.ogg", kChunkFrames * 20);
    audio_->LoadStream("music/", "song", 0);
    std::vector<qo_sound*> streams;
    // Seventeen streams against sixteen stream sources.
    for (int i = 0; i < 17; ++i)
        streams.push_back(audio_->PlayStream("song", 1, 0, 0, true, 1.0f, 1.0f, 0, 0, 0));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(streams[static_cast<size_t>(i)]->IsActive());
    // The seventeenth gets no source and stays inactive, but a handle is still returned.
    EXPECT_FALSE(streams[16]->IsActive());
    // Four buffers for each of the sixteen active streams.
    EXPECT_EQ(audio_->FreeBufferCount(), 960u - 64u);
    for (qo_sound* stream : streams)
        stream->Release();
    // Pending refills hold the last references; the audio thread lets go of them.
    EXPECT_TRUE(WaitUntil(
        [&] { return audio_->FreeBufferCount() == 960u && audio_->FreeStreamSourceCount() == 16u; }));
}

TEST_F(AudioSystemTest, EveryRefillJobDropsItsReferenceOnce)
{
    qoThreadAudio* thread = audio_->Thread();
    std::vector<qo_sound*> sounds;
    // A name never loaded gives inactive handles, one reference each.
    for (int i = 0; i < 5; ++i)
        sounds.push_back(audio_->PlayStream("silent", 0, 0, 0, false, 1.0f, 1.0f, 0, 0, 0));
    // More jobs than the ring holds: posting waits for the thread now and then.
    for (int i = 0; i < 600; ++i)
        thread->Post(1, sounds[static_cast<size_t>(i % 5)], nullptr, 44100);
    // Each posted job takes a reference and drops it when done, so every count returns to the
    // caller's single one.
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            if (thread->PendingJobs() != 0)
                return false;
            for (qo_sound* sound : sounds)
                if (sound->RefCount() != 1)
                    return false;
            return true;
        }));
    // A job may hold the last reference: the sound then goes on the audio thread (the sanitizers catch a
    // second free or a leak).
    for (qo_sound* sound : sounds)
    {
        // Post takes its own reference before the caller's Release, so the job may end up holding
        // the last one.
        thread->Post(1, sound, nullptr, 44100);
        sound->Release();
    }
    EXPECT_TRUE(WaitUntil([&] { return thread->PendingJobs() == 0; }));
}

TEST(AudioSystemShutdown, PostingToAStoppedThreadDoesNothing)
{
    auto audio = std::make_unique<qoAudio>();
    ASSERT_TRUE(audio->Initialise());
    qo_sound* sound = audio->PlayStream("silent", 0, 0, 0, false, 1.0f, 1.0f, 0, 0, 0);
    // Once stopped, Post takes no reference and queues nothing.
    audio->Thread()->Stop();
    audio->Thread()->Post(1, sound, nullptr, 0);
    EXPECT_EQ(sound->RefCount(), 1);
    EXPECT_EQ(audio->Thread()->PendingJobs(), 0);
    sound->Release();
    audio.reset();
}

TEST(AudioSystemShutdown, JobsStillQueuedAtShutdownDropTheirReferences)
{
    auto audio = std::make_unique<qoAudio>();
    ASSERT_TRUE(audio->Initialise());
    qo_sound* sound = audio->PlayStream("silent", 0, 0, 0, false, 1.0f, 1.0f, 0, 0, 0);
    for (int i = 0; i < 400; ++i)
        audio->Thread()->Post(1, sound, nullptr, 0);
    // Whatever the thread had not taken yet is let go by the shutdown itself.
    audio.reset();
    // The shutdown dropped every queued job's reference, leaving only the caller's, which is
    // released after the system is gone.
    EXPECT_EQ(sound->RefCount(), 1);
    sound->Release();
}
