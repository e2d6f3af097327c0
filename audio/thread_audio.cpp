#include "audio/thread_audio.h"

#include "audio/sound.h"

qoThreadAudio::qoThreadAudio(qoAudio* audio) : audio_(audio) {}

qoThreadAudio::~qoThreadAudio()
{
    Stop();
    AudioJob job;
    while (ring_.Pop(job))
        job.sound->Release();
}

void qoThreadAudio::Start()
{
    if (thread_.joinable())
        return;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

void qoThreadAudio::Stop()
{
    running_ = false;
    ReleaseWake();
    if (thread_.joinable())
        thread_.join();
}

void qoThreadAudio::Post(ALuint buffer, qo_sound* sound, OggStream* decoder, uint32_t rate)
{
    if (!running_)
        return;
    sound->AddRef();
    ring_.Push(AudioJob{buffer, sound, decoder, rate});
    ReleaseWake();
}

void qoThreadAudio::Run()
{
    if (!running_)
        return;
    do
    {
        while (ProcessOne())
        {
        }
        WaitWake();
    } while (running_);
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

void qoThreadAudio::ReleaseWake()
{
    {
        std::lock_guard<std::mutex> guard(wakeLock_);
        wakeCount_ = true;
    }
    wakeCondition_.notify_one();
}

void qoThreadAudio::WaitWake()
{
    std::unique_lock<std::mutex> guard(wakeLock_);
    wakeCondition_.wait(guard, [this] { return wakeCount_; });
    wakeCount_ = false;
}
