/*
 * Each Watchdog runs one thread that waits on the condition variable for up to the deadline. If
 * the destructor has not set done_ by then, the thread prints the label to stderr and ends the
 * process with code 3, running no destructors or exit handlers.
 */
#include "tests/support/watchdog.h"

#include <cstdio>
#include <cstdlib>

Watchdog::Watchdog(std::chrono::milliseconds deadline, std::string what)
{
    thread_ = std::thread(
        [this, deadline, what = std::move(what)]
        {
            std::unique_lock<std::mutex> hold(lock_);
            if (disarmed_.wait_for(hold, deadline, [this] { return done_; }))
                return;
            std::fprintf(stderr, "deadline of %lld ms passed: %s (deadlock?)\n",
                         static_cast<long long>(deadline.count()), what.c_str());
            std::fflush(stderr);
            std::_Exit(3);
        });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        done_ = true;
    }
    disarmed_.notify_all();
    thread_.join();
}
