#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

// At most `limit` events per sender in any 60 seconds. Safe to call from any thread.
class PerMinuteLimit
{
public:
    explicit PerMinuteLimit(uint32_t limit) : limit_(limit) {}

    // Counts the event and says whether it is within the limit; refused events do not count.
    bool Allow(const std::string& sender, int64_t nowSeconds);

private:
    // Senders kept before those quiet for a minute are forgotten.
    static constexpr size_t kSendersKept = 1024;

    uint32_t limit_;
    std::mutex lock_;
    std::map<std::string, std::deque<int64_t>> recent_;
};
