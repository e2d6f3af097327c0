#include "core/frame_handshake.h"

void FrameHandshake::RunMainFrame(const std::function<void()>& underLockB,
                                  const std::function<void()>& outsideLocks,
                                  const std::function<void()>& whileWaiting)
{
    if (whileWaiting)
    {
        while (!done_.WaitFor(std::chrono::milliseconds(20)))
            whileWaiting();
    }
    else
        done_.Wait();
    {
        std::unique_lock<std::mutex> a(lockA_);
        start_.Release();
        busy_.store(1);
        std::lock_guard<std::mutex> b(lockB_);
        // The logic side gets lock A only now, and its draw cannot start until B is let go.
        a.unlock();
        if (underLockB)
            underLockB();
    }
    if (outsideLocks)
        outsideLocks();
}

bool FrameHandshake::RunLogicFrame(const std::atomic<bool>& running, const std::function<void()>& update,
                                   const std::function<void()>& draw)
{
    start_.Wait();
    if (!running)
        return false;
    std::unique_lock<std::mutex> a(lockA_);
    if (!running)
        return false;
    if (update)
        update();
    std::unique_lock<std::mutex> b(lockB_);
    if (!running)
        return false;
    if (draw)
        draw();
    busy_.store(0);
    b.unlock();
    a.unlock();
    done_.Release();
    return true;
}

void FrameHandshake::WakeForStop()
{
    // Passing through both locks lets a frame in flight reach its running checks first.
    {
        std::lock_guard<std::mutex> a(lockA_);
    }
    {
        std::lock_guard<std::mutex> b(lockB_);
    }
    start_.Release();
}
