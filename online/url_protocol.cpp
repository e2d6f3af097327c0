/*
 * Ties the desktop's custom URL scheme to level and replay downloads. Registration writes the
 * handler entry at start. HandleProtocolUrl may run on any thread and only parses and queues. The
 * logic thread later drains the queue and starts each request through LevelRequests, choosing a
 * replay or a level download by the request's kind.
 */
#include "online/url_protocol.h"

#include "core/debug_stream.h"
#include "online/level_requests.h"
#include "platform/process.h"
#include "platform/url_scheme_handler.h"
#include "platform/xdg_folders.h"

namespace
{
const char* VerbOf(int32_t kind)
{
    switch (kind)
    {
    case ProtocolRequest::kInstall:
        return "install";
    case ProtocolRequest::kInstallPlay:
        return "installPlay";
    default:
        // Any kind other than the two install kinds is logged as "replay".
        return "replay";
    }
}

void StartProtocolRequest(const ProtocolRequest& request, LevelRequests& levelRequests)
{
    debugStream << "Protocol request " << VerbOf(request.kind) << " " << request.id;
    if (request.kind != ProtocolRequest::kReplay)
        debugStream << " " << request.name;
    debugStream << "\n";
    // A new request forgets the replay of the last one.
    levelRequests.ClearReplayLevelName();
    if (request.kind == ProtocolRequest::kReplay)
    {
        levelRequests.SetRequestType(LevelRequests::kTypeReplay);
        levelRequests.RequestReplayDownload(request.kind, request);
    }
    else
    {
        levelRequests.SetRequestType(LevelRequests::kTypeLevel);
        levelRequests.RequestLevelDownload(request.kind, request);
    }
}
} // namespace

void RegisterUrlProtocol()
{
    platform::UrlSchemeHandler handler;
    handler.scheme = "ravelwick";
    handler.desktopFileName = "ravelwick.desktop";
    handler.name = "Ravelwick";
    handler.comment = "URL:ravelwick Protocol";
    handler.executable = platform::ExecutablePath();
    // With no known executable path no handler is written, since the entry would have nothing to
    // launch.
    if (!handler.executable.empty())
        platform::RegisterUrlSchemeHandler(handler, platform::XdgDataHome(), platform::XdgConfigHome());
}

bool HandleProtocolUrl(const std::string& url, ProtocolUrlQueue& queue)
{
    ProtocolRequest request = ParseProtocolUrl(url);
    // Any other kind, including a URL that did not parse as a request, is dropped without being
    // queued.
    if (request.kind != ProtocolRequest::kInstall && request.kind != ProtocolRequest::kInstallPlay &&
        request.kind != ProtocolRequest::kReplay)
        return false;
    queue.Push(std::move(request));
    return true;
}

void StartQueuedProtocolRequests(ProtocolUrlQueue& queue, LevelRequests& levelRequests)
{
    for (const ProtocolRequest& request : queue.TakeAll())
        StartProtocolRequest(request, levelRequests);
}
