#include "app/quit_watch.h"

#include "core/debug_stream.h"
#include "script/script_host.h"

#include <optional>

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
    std::optional<std::chrono::steady_clock::time_point> wantedSince;
    bool stopped = false;
    std::unique_lock<std::mutex> hold(lock_);
    while (!wake_.wait_for(hold, kPoll, [this] { return ending_; }))
    {
        if (!wantedSince)
        {
            if (quitWanted_())
                wantedSince = std::chrono::steady_clock::now();
            continue;
        }
        if (std::chrono::steady_clock::now() - *wantedSince < grace_)
            continue;
        // Asked again on every poll: a run that starts just as the stop is asked for is caught next time.
        if (host_.StopRunningScript() && !stopped)
        {
            stopped = true;
            debugStream << "Quitting: stopped a script that was still running.\n";
        }
    }
}
