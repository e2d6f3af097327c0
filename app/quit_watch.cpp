/*
 * Polls every 50 ms on its own thread and, once a quit has been seen, stops a script run that
 * stays the same nonzero run for the grace period; the destructor sets ending_, wakes the wait and
 * joins.
 */
#include "app/quit_watch.h"

#include "core/debug_stream.h"
#include "script/script_host.h"

namespace
{
constexpr std::chrono::milliseconds kPoll(50);
}

QuitWatch::QuitWatch(std::function<bool()> quitWanted, ScriptHost& host, std::chrono::milliseconds grace)
    : quitWanted_(std::move(quitWanted)), host_(host), grace_(grace), thread_([this] { Run(); })
{
}

QuitWatch::~QuitWatch()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void QuitWatch::Run()
{
    bool wanted = false;
    uint64_t watchedRun = 0;
    auto watchedSince = std::chrono::steady_clock::now();
    bool stopped = false;
    std::unique_lock<std::mutex> hold(lock_);
    while (!wake_.wait_for(hold, kPoll, [this] { return ending_; }))
    {
        // Once seen, a quit stays wanted, so quitWanted_ is not called again.
        wanted = wanted || quitWanted_();
        if (!wanted)
            continue;
        const uint64_t run = host_.RunInProgress();
        const auto now = std::chrono::steady_clock::now();
        // A different run value restarts the grace clock, so runs that keep finishing are never
        // stopped.
        if (run != watchedRun)
        {
            watchedRun = run;
            watchedSince = now;
            continue;
        }
        if (run == 0 || now - watchedSince < grace_)
            continue;
        // Asked again on every poll while the run goes on, in case the library had not seen the first.
        if (host_.StopRunningScript() && !stopped)
        {
            // The log line is written once, for the first stop that reports success.
            stopped = true;
            debugStream << "Quitting: stopped a script that was still running.\n";
        }
    }
}
