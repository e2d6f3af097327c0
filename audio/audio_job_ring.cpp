/*
 * A mutex-guarded circular queue of 128 slots: Push writes at head_ plus count_ modulo the
 * capacity, Pop reads at head_ and advances it.
 */
#include "audio/audio_job_ring.h"

#include <thread>

void AudioJobRing::Push(const AudioJob& job)
{
    std::unique_lock<std::mutex> guard(lock_);
    // The lock is dropped while waiting so that Pop can free a slot.
    while (count_ >= kCapacity)
    {
        guard.unlock();
        std::this_thread::yield();
        guard.lock();
    }
    jobs_[(head_ + count_) % kCapacity] = job;
    ++count_;
}

bool AudioJobRing::Pop(AudioJob& job)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (count_ < 1)
        return false;
    job = jobs_[head_];
    --count_;
    head_ = (head_ + 1) % kCapacity;
    return true;
}

int AudioJobRing::Count()
{
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}
