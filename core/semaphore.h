#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A semaphore that holds at most one count.
class qoSemaphore
{
public:
    explicit qoSemaphore(int initialCount);
    virtual ~qoSemaphore() = default;
    qoSemaphore(const qoSemaphore&) = delete;
    qoSemaphore& operator=(const qoSemaphore&) = delete;

    // False (and no effect) when the count is already 1.
    bool Release();
    bool TryWait();
    bool Wait();
    // Wait with a limit; false when the limit passed without a count.
    bool WaitFor(std::chrono::milliseconds limit);

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int count_;
};
