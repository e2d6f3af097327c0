/*
 * Runs the derived class's Run on a std::thread and records under a mutex when Run has ended. An
 * owner can then wait without limit through Join, or with a limit through JoinFor, before the
 * thread is joined.
 */
#include "core/thread.h"

qoThread::~qoThread()
{
    // An owner that forgot to join must not take the process down with std::terminate.
    if (thread_.joinable())
        thread_.join();
}

void qoThread::Start()
{
    running_.store(true);
    {
        std::lock_guard<std::mutex> hold(endLock_);
        // This is cleared before the new thread starts, so a JoinFor after a restart does not see
        // the end of the previous run.
        ended_ = false;
    }
    thread_ = std::thread(
        [this]
        {
            Run();
            {
                std::lock_guard<std::mutex> hold(endLock_);
                ended_ = true;
            }
            endChanged_.notify_all();
        });
}

void qoThread::Join()
{
    if (thread_.joinable())
        thread_.join();
}

bool qoThread::JoinFor(std::chrono::milliseconds limit)
{
    if (!thread_.joinable())
        return true;
    {
        std::unique_lock<std::mutex> hold(endLock_);
        if (!endChanged_.wait_for(hold, limit, [this] { return ended_; }))
            return false;
    }
    // Run has already returned here, so the join waits only for the lambda's last notify.
    thread_.join();
    return true;
}
