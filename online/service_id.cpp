/*
 * Checks an id digit by digit, building its value in 64 bits and stopping as soon as it passes 32
 * bits.
 */
#include "online/service_id.h"

#include <cstdint>

bool IsServiceId(const std::string& id)
{
    if (id.empty())
        return false;
    uint64_t value = 0;
    for (char c : id)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX)
            return false;
    }
    return true;
}
