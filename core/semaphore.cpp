/*
 * Keeps a count of 0 or 1 under one mutex. Release raises it to 1 and wakes one waiter, and each
 * successful wait lowers it back to 0, so several releases before a wait give a single wake.
 */
#include "core/semaphore.h"

// Any positive start counts as 1, so 5 gives 1 and -3 gives 0.
qoSemaphore::qoSemaphore(int initialCount) : count_(initialCount > 0 ? 1 : 0) {}

bool qoSemaphore::Release()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (count_ >= 1)
            return false;
        count_ = 1;
    }
    // The notify comes after the lock is released, so the woken waiter can take the mutex at once.
    changed_.notify_one();
    return true;
}

bool qoSemaphore::TryWait()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == 0)
        return false;
    count_ = 0;
    return true;
}

bool qoSemaphore::Wait()
{
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return count_ > 0; });
    count_ = 0;
    return true;
}

bool qoSemaphore::WaitFor(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> hold(lock_);
    if (!changed_.wait_for(hold, limit, [this] { return count_ > 0; }))
        return false;
    count_ = 0;
    return true;
}
