/*
 * A mutex-guarded vector: Push appends from any thread, and TakeAll swaps the whole batch out,
 * leaving the vector empty.
 */
#include "online/protocol_url_queue.h"

#include <utility>

void ProtocolUrlQueue::Push(ProtocolRequest request)
{
    std::lock_guard<std::mutex> hold(lock_);
    requests_.push_back(std::move(request));
}

std::vector<ProtocolRequest> ProtocolUrlQueue::TakeAll()
{
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(requests_, {});
}
