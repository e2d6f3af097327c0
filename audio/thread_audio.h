#pragma once

#include "audio/audio_job_ring.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class qoAudio;

// The audio thread: decodes stream refills that the logic thread posts. Each queued job holds a reference
// on its sound, so a sound outlives its pending jobs.
class qoThreadAudio
{
public:
    explicit qoThreadAudio(qoAudio* audio);
    // Stops the thread if it runs, then drops the references of jobs it never took.
    ~qoThreadAudio();
    qoThreadAudio(const qoThreadAudio&) = delete;
    qoThreadAudio& operator=(const qoThreadAudio&) = delete;

    void Start();
    // Clears the running flag, wakes the thread and waits for it: a thread that is draining the ring
    // finishes the ring first.
    void Stop();
    bool IsRunning() const { return running_; }

    // Logic thread. Does nothing while the thread does not run; waits while the ring is full.
    void Post(ALuint buffer, qo_sound* sound, OggStream* decoder, uint32_t rate);

    void Run();
    // Takes and performs the oldest job; false when there was none.
    bool ProcessOne();

    int PendingJobs() { return ring_.Count(); }
    qoAudio* Audio() const { return audio_; }

private:
    // A semaphore of at most one count: one release may stand for several jobs.
    void ReleaseWake();
    void WaitWake();

    qoAudio* audio_;
    AudioJobRing ring_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex wakeLock_;
    std::condition_variable wakeCondition_;
    bool wakeCount_ = false;
};
