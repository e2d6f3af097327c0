/*
 * Chooses the base URL of the online service, taking it from an environment variable when that
 * holds a well-formed http or https URL and otherwise using the default. The backend and tracking
 * addresses are built by appending fixed paths to it.
 */
#include "script/service_urls.h"

#include "core/debug_stream.h"

#include <cstdlib>

bool IsServiceUrl(const std::string& url)
{
    std::string::size_type hostStart = 0;
    if (url.starts_with("http://"))
        hostStart = 7;
    else if (url.starts_with("https://"))
        hostStart = 8;
    else
        return false;
    if (url.size() <= hostStart || url[hostStart] == '/' || url.back() != '/')
        return false;
    // The whole string is scanned, scheme included, for bytes at or below space, for DEL, and for
    // '?' or '#'.
    for (const char c : url)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7F || c == '?' || c == '#')
            return false;
    }
    return true;
}

std::string ServiceHostUrl()
{
    const char* configured = std::getenv(kServiceUrlVariable);
    // An unset or empty variable uses the default without logging anything.
    if (configured == nullptr || *configured == '\0')
        return kDefaultServiceUrl;
    if (IsServiceUrl(configured))
        return configured;
    debugStream << kServiceUrlVariable << " is not an http or https URL ending in \"/\"; using "
                << kDefaultServiceUrl << "\n";
    return kDefaultServiceUrl;
}

std::string ServiceBackendAddress()
{
    return ServiceHostUrl() + "backend";
}

std::string TrackingBaseUrl()
{
    return ServiceHostUrl() + "tracking/";
}
