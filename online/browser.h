#pragma once

#include <string>

// Opens an http or https URL in the user's browser; any other URL is refused and logged, since the
// opener would hand it to whatever program claims its scheme. True when the opener started.
bool OpenUrlInBrowser(const std::string& url);

// The service's page of a level, from its file name "<name>-<id>" (split at the last "-"; without one,
// the id is "0" and the whole text the name): the host, the id, "/", the name, "/".
std::string MapPageUrl(const std::string& levelFileName);

// The scripts' open_browser_map_page and open_browser_vorne (the service's front page).
void OpenBrowserMapPage(const std::string& levelFileName);
void OpenBrowserVorne();
