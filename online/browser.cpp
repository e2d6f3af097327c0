#include "online/browser.h"

#include "core/debug_stream.h"
#include "platform/spawn.h"
#include "script/service_urls.h"

#include <algorithm>
#include <cctype>

namespace
{
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}
} // namespace

bool OpenUrlInBrowser(const std::string& url)
{
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://"))
    {
        debugStream << "Refused to open " << url << " in the browser\n";
        return false;
    }
    if (!platform::SpawnDetached({"xdg-open", url}))
    {
        debugStream << "Could not start xdg-open for " << url << "\n";
        return false;
    }
    return true;
}

std::string MapPageUrl(const std::string& levelFileName)
{
    std::string name = levelFileName;
    std::string id = "0";
    size_t dash = levelFileName.rfind('-');
    if (dash != std::string::npos)
    {
        name = levelFileName.substr(0, dash);
        id = levelFileName.substr(dash + 1);
    }
    return ServiceHostUrl() + id + "/" + name + "/";
}

void OpenBrowserMapPage(const std::string& levelFileName)
{
    OpenUrlInBrowser(MapPageUrl(levelFileName));
}

void OpenBrowserVorne()
{
    OpenUrlInBrowser(ServiceHostUrl());
}
