#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the whole test program with a message when a scope takes longer than its deadline, so a
// deadlock fails the run instead of hanging it.
class Watchdog
{
public:
    Watchdog(std::chrono::milliseconds deadline, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex lock_;
    std::condition_variable disarmed_;
    bool done_ = false;
    std::thread thread_;
};
