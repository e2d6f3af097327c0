/*
 * Runs the audio thread's refill loop. Post takes a reference on the sound, pushes the job and
 * releases the semaphore, and Run drains the ring before each wait until the running flag is
 * cleared.
 */
#include "audio/thread_audio.h"

#include "audio/sound.h"

qoThreadAudio::qoThreadAudio(qoAudio* audio) : audio_(audio) {}

qoThreadAudio::~qoThreadAudio()
{
    Stop();
    // Stop has joined the thread, so no other thread pops any more, and each leftover job's
    // reference is dropped here.
    AudioJob job;
    while (ring_.Pop(job))
        job.sound->Release();
}

void qoThreadAudio::Stop()
{
    set_running(false);
    wake_.Release();
    Join();
}

void qoThreadAudio::Post(ALuint buffer, qo_sound* sound, OggStream* decoder, uint32_t rate)
{
    if (!running())
        return;
    sound->AddRef();
    ring_.Push(AudioJob{buffer, sound, decoder, rate});
    wake_.Release();
}

void qoThreadAudio::Run()
{
    if (!running())
        return;
    do
    {
        while (ProcessOne())
        {
        }
        wake_.Wait();
    } while (running());
}

bool qoThreadAudio::ProcessOne()
{
    AudioJob job;
    if (!ring_.Pop(job))
        return false;
    qo_sound* sound = job.sound;
    sound->RefillStream(job.buffer, job.decoder, job.rate);
    // The last reference may go here, on this thread; destruction stops the sound first.
    sound->Release();
    return true;
}
