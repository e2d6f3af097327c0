#pragma once

#include "online/protocol_url_queue.h"

class LevelRequests;

#include <string>

// Makes this executable the desktop's handler of "ravelwick://" URLs (a .desktop entry and the default
// handler line, each written only when it differs). Failures are ignored: the game then simply runs
// without the protocol.
void RegisterUrlProtocol();

// A protocol URL from the command line or from a later start: parsed, and its request queued for the
// logic thread. True when the URL named a request. Safe on any thread.
bool HandleProtocolUrl(const std::string& url, ProtocolUrlQueue& queue);

// Logic thread, before the scripts' step: starts the downloads that the queued URLs ask for, oldest first.
void StartQueuedProtocolRequests(ProtocolUrlQueue& queue, LevelRequests& levelRequests);
