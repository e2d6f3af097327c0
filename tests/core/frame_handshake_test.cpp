#include "core/frame_handshake.h"
#include "core/semaphore.h"
#include "core/thread.h"
#include "tests/support/watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// Every step of both threads, in the order they happened.
class Recorder
{
public:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> hold(lock_);
        events_.push_back(event);
    }
    std::vector<std::string> events()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return events_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> events_;
};

// The logic side: frames until its running flag goes.
class LogicThread : public qoThread
{
public:
    LogicThread(FrameHandshake& handshake, std::function<void()> update, std::function<void()> draw)
        : handshake_(handshake), update_(std::move(update)), draw_(std::move(draw))
    {
    }
    ~LogicThread() override { JoinFor(5s); }

protected:
    void Run() override
    {
        while (running() && handshake_.RunLogicFrame(RunningFlag(), update_, draw_))
        {
        }
    }

private:
    FrameHandshake& handshake_;
    std::function<void()> update_;
    std::function<void()> draw_;
};

size_t IndexOf(const std::vector<std::string>& events, const std::string& event)
{
    return static_cast<size_t>(std::find(events.begin(), events.end(), event) - events.begin());
}
} // namespace

TEST(FrameHandshake, ThreadsAlternateAndBatchesAreBuiltBetweenDraws)
{
    Watchdog watchdog(20s, "frame handshake alternation");
    FrameHandshake handshake;
    Recorder recorder;
    int updates = 0;
    int draws = 0;
    std::vector<int> busyWhileBuilding;
    LogicThread logic(
        handshake, [&] { recorder.Add("update " + std::to_string(updates++)); },
        [&] { recorder.Add("draw " + std::to_string(draws++)); });
    logic.Start();

    constexpr int kFrames = 30;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        handshake.RunMainFrame(
            [&]
            {
                busyWhileBuilding.push_back(handshake.busy());
                recorder.Add("build " + std::to_string(frame));
            },
            [&] { recorder.Add("render " + std::to_string(frame)); });
    }
    logic.set_running(false);
    handshake.WakeForStop();
    ASSERT_TRUE(logic.JoinFor(5s));

    std::vector<std::string> events = recorder.events();
    // Every handed-over frame ran its update and draw once, but the last: the stop can arrive before the
    // logic side woke for it (no update) or during its update (no draw).
    EXPECT_GE(updates, kFrames - 1);
    EXPECT_LE(updates, kFrames);
    EXPECT_TRUE(draws == updates || draws == updates - 1) << draws << " draws, " << updates << " updates";
    for (int k = 0; k < draws; ++k)
    {
        std::string n = std::to_string(k);
        size_t build = IndexOf(events, "build " + n);
        size_t draw = IndexOf(events, "draw " + n);
        size_t update = IndexOf(events, "update " + n);
        ASSERT_LT(build, events.size());
        ASSERT_LT(draw, events.size());
        // Batches of frame k are built before draw k refills the queues ...
        EXPECT_LT(build, draw) << "frame " << k;
        EXPECT_LT(IndexOf(events, "render " + n), events.size());
        if (k > 0)
        {
            std::string previous = std::to_string(k - 1);
            // ... and after draw k-1 filled them; the update of frame k starts only after draw k-1.
            EXPECT_LT(IndexOf(events, "draw " + previous), build) << "frame " << k;
            EXPECT_LT(IndexOf(events, "draw " + previous), update) << "frame " << k;
        }
    }
    // The logic side is marked busy from hand-over until its draw returns.
    EXPECT_TRUE(
        std::all_of(busyWhileBuilding.begin(), busyWhileBuilding.end(), [](int b) { return b == 1; }));
    EXPECT_EQ(handshake.busy(), draws == kFrames ? 0 : 1);
}

TEST(FrameHandshake, FirstFrameDoesNotWaitSecondWaitsForTheLogicSide)
{
    Watchdog watchdog(20s, "first frame");
    FrameHandshake handshake;
    // No logic side yet: the first frame goes through at once.
    auto first = std::async(std::launch::async, [&] { handshake.RunMainFrame(nullptr, nullptr); });
    ASSERT_EQ(first.wait_for(5s), std::future_status::ready);

    // The logic side goes on drawing later frames while the test reads this.
    std::atomic<bool> drawn = false;
    auto second = std::async(std::launch::async, [&] { handshake.RunMainFrame(nullptr, nullptr); });
    EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);

    LogicThread logic(handshake, nullptr, [&] { drawn = true; });
    logic.Start();
    ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(drawn);
    logic.set_running(false);
    handshake.WakeForStop();
    EXPECT_TRUE(logic.JoinFor(5s));
}

TEST(FrameHandshake, StopDuringUpdateLetsItFinishAndSkipsTheDraw)
{
    Watchdog watchdog(20s, "stop during update");
    FrameHandshake handshake;
    qoSemaphore inUpdate(0);
    qoSemaphore letUpdateFinish(0);
    bool updateFinished = false;
    bool drawn = false;
    LogicThread logic(
        handshake,
        [&]
        {
            inUpdate.Release();
            letUpdateFinish.WaitFor(10s);
            updateFinished = true;
        },
        [&] { drawn = true; });
    logic.Start();

    handshake.RunMainFrame(nullptr, nullptr);
    ASSERT_TRUE(inUpdate.WaitFor(5s));
    logic.set_running(false);
    auto stopping = std::async(std::launch::async, [&] { handshake.WakeForStop(); });
    // The stop waits for the update in flight.
    EXPECT_EQ(stopping.wait_for(100ms), std::future_status::timeout);
    letUpdateFinish.Release();
    ASSERT_EQ(stopping.wait_for(5s), std::future_status::ready);
    ASSERT_TRUE(logic.JoinFor(5s));
    EXPECT_TRUE(updateFinished);
    EXPECT_FALSE(drawn);
}

TEST(FrameHandshake, StopWhileWaitingForAFrameEndsTheThread)
{
    Watchdog watchdog(20s, "stop while idle");
    FrameHandshake handshake;
    int updates = 0;
    LogicThread logic(
        handshake, [&] { ++updates; }, nullptr);
    logic.Start();
    logic.set_running(false);
    handshake.WakeForStop();
    EXPECT_TRUE(logic.JoinFor(5s));
    EXPECT_EQ(updates, 0);
}
