#pragma once

#include "core/semaphore.h"

#include <atomic>
#include <functional>
#include <mutex>

// The two-thread frame: the logic thread runs a frame's update and then its draw, while the main thread
// builds what the previous draw queued (under lock B) and then renders it outside both locks. The
// start and done semaphores hold one count at most, so the two sides strictly alternate.
class FrameHandshake
{
public:
    // Main thread. Waits until the previous logic frame is done, hands over the next one, runs
    // `underLockB` (the logic side is in its update, its draw waits) and then `outsideLocks`. While it
    // waits, `whileWaiting` (when given) runs every few milliseconds.
    void RunMainFrame(const std::function<void()>& underLockB, const std::function<void()>& outsideLocks,
                      const std::function<void()>& whileWaiting = {});

    // Logic thread. One frame: waits for it to be handed over, runs `update` under lock A and `draw`
    // under A and B, then signals done. False when `running` was cleared; the frame is then left at
    // the next check without signalling.
    bool RunLogicFrame(const std::atomic<bool>& running, const std::function<void()>& update,
                       const std::function<void()>& draw);

    // Main thread, after `running` was cleared: wakes a logic side that waits for a frame.
    void WakeForStop();

    // 1 from hand-over until the draw has returned.
    int busy() const { return busy_.load(); }

private:
    qoSemaphore start_{0};
    qoSemaphore done_{1};
    std::mutex lockA_;
    std::mutex lockB_;
    std::atomic<int> busy_{0};
};
