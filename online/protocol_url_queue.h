#pragma once

#include "online/protocol_url.h"

#include <mutex>
#include <vector>

// Protocol requests on their way from the main thread (a URL from the command line or from a later
// start) to the logic thread, which alone may touch the requests and the level-request list.
class ProtocolUrlQueue
{
public:
    void Push(ProtocolRequest request);
    // Everything pushed since the last call, oldest first.
    std::vector<ProtocolRequest> TakeAll();

private:
    std::mutex lock_;
    std::vector<ProtocolRequest> requests_;
};
