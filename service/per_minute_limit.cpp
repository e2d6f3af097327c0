/*
 * Keeps each sender's allowed event times from the last minute, drops older ones on each call and
 * forgets quiet senders once 1024 are kept.
 */
#include "service/per_minute_limit.h"

#include <iterator>

bool PerMinuteLimit::Allow(const std::string& sender, int64_t nowSeconds)
{
    std::lock_guard guard(lock_);
    const auto quiet = [&](const std::deque<int64_t>& times)
    { return times.empty() || times.back() <= nowSeconds - 60; };
    if (recent_.size() >= kSendersKept)
        std::erase_if(recent_, [&](const auto& entry) { return quiet(entry.second); });
    std::deque<int64_t>& times = recent_[sender];
    // An event exactly 60 seconds old no longer counts.
    while (!times.empty() && times.front() <= nowSeconds - 60)
        times.pop_front();
    if (times.size() >= limit_)
        return false;
    times.push_back(nowSeconds);
    return true;
}
