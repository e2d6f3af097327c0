#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A thread whose whole life is the derived class's Run.
class qoThread
{
public:
    qoThread() = default;
    // The thread must have been joined by the owner before the derived part goes.
    virtual ~qoThread();
    qoThread(const qoThread&) = delete;
    qoThread& operator=(const qoThread&) = delete;

    // Sets the running flag and starts Run on a new thread.
    void Start();
    // Waits without limit for Run to return.
    void Join();
    // Waits up to the limit for Run to return, then joins; false when it is still running.
    bool JoinFor(std::chrono::milliseconds limit);

    bool running() const { return running_.load(); }
    void set_running(bool running) { running_.store(running); }
    const std::atomic<bool>& RunningFlag() const { return running_; }

protected:
    virtual void Run() = 0;

private:
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex endLock_;
    std::condition_variable endChanged_;
    bool ended_ = false;
};
