#include "online/url_protocol.h"

#include "core/debug_stream.h"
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
        return "replay";
    }
}

// The downloads themselves are not built yet: until they are, a request is reported and goes no further.
void StartProtocolRequest(const ProtocolRequest& request)
{
    debugStream << "Protocol request " << VerbOf(request.kind) << " " << request.id;
    if (request.kind != ProtocolRequest::kReplay)
        debugStream << " " << request.name;
    debugStream << "\n";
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
    if (!handler.executable.empty())
        platform::RegisterUrlSchemeHandler(handler, platform::XdgDataHome(), platform::XdgConfigHome());
}

bool HandleProtocolUrl(const std::string& url, ProtocolUrlQueue& queue)
{
    ProtocolRequest request = ParseProtocolUrl(url);
    if (request.kind != ProtocolRequest::kInstall && request.kind != ProtocolRequest::kInstallPlay &&
        request.kind != ProtocolRequest::kReplay)
        return false;
    queue.Push(std::move(request));
    return true;
}

void StartQueuedProtocolRequests(ProtocolUrlQueue& queue)
{
    for (const ProtocolRequest& request : queue.TakeAll())
        StartProtocolRequest(request);
}
