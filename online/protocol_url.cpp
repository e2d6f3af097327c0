#include "online/protocol_url.h"

namespace
{
constexpr const char* kPrefix = "ravelwick://";
} // namespace

ProtocolRequest ParseProtocolUrl(const std::string& url)
{
    ProtocolRequest request;
    // With fewer than three characters, nothing is left between the two dropped ends.
    if (url.size() < 3)
        return request;
    // The shell hands the URL over in quotes, and a forwarded URL keeps them.
    std::string rest = url.substr(1, url.size() - 2);
    if (rest.rfind(kPrefix, 0) != 0)
        return request;
    rest.erase(0, std::char_traits<char>::length(kPrefix));
    size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return request;
    const std::string verb = rest.substr(0, slash);
    rest.erase(0, slash + 1);
    if (verb == "install" || verb == "installPlay")
    {
        size_t nameSlash = rest.find('/');
        if (nameSlash == std::string::npos)
            return request;
        request.id = rest.substr(0, nameSlash);
        // The name is everything after the second slash, slashes included: "install/7/a/b" gives
        // id "7" and name "a/b".
        request.name = rest.substr(nameSlash + 1);
        request.kind = verb == "installPlay" ? ProtocolRequest::kInstallPlay : ProtocolRequest::kInstall;
    }
    else if (verb == "replay")
    {
        request.id = rest;
        request.kind = ProtocolRequest::kReplay;
    }
    // An unknown verb, or one missing its parts, leaves kind at kNone.
    return request;
}
