/*
 * Opens service pages in the user's browser by handing web URLs to xdg-open, and builds a level's
 * page address from its file name.
 */
#include "online/browser.h"

#include "core/debug_stream.h"
#include "core/level_location.h"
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
    // A name without a dash is no shared level's: it is looked for under id 0.
    const SharedLevelName level =
        SplitSharedLevelFileName(levelFileName).value_or(SharedLevelName{levelFileName, "0"});
    // For "castle-42" this gives the host followed by "42/castle/"; for "castle" alone, the host
    // followed by "0/castle/".
    return ServiceHostUrl() + level.id + "/" + level.name + "/";
}

void OpenBrowserMapPage(const std::string& levelFileName)
{
    OpenUrlInBrowser(MapPageUrl(levelFileName));
}

void OpenBrowserVorne()
{
    OpenUrlInBrowser(ServiceHostUrl());
}
