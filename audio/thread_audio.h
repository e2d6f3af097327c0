#pragma once

#include "audio/audio_job_ring.h"
#include "core/semaphore.h"
#include "core/thread.h"

class qoAudio;

// The audio thread: decodes stream refills that the logic thread posts. Each queued job holds a reference
// on its sound, so a sound outlives its pending jobs.
class qoThreadAudio : public qoThread
{
public:
    explicit qoThreadAudio(qoAudio* audio);
    // Stops the thread if it runs, then drops the references of jobs it never took.
    ~qoThreadAudio() override;

    // Clears the running flag, wakes the thread and waits for it: a thread that is draining the ring
    // finishes the ring first.
    void Stop();
    bool IsRunning() const { return running(); }

    // Logic thread. Does nothing while the thread does not run; waits while the ring is full.
    void Post(ALuint buffer, qo_sound* sound, OggStream* decoder, uint32_t rate);

    // Takes and performs the oldest job; false when there was none.
    bool ProcessOne();

    int PendingJobs() { return ring_.Count(); }
    qoAudio* Audio() const { return audio_; }

protected:
    void Run() override;

private:
    qoAudio* audio_;
    AudioJobRing ring_;
    // One release may stand for several jobs: the thread drains the whole ring per wake.
    qoSemaphore wake_{0};
};
