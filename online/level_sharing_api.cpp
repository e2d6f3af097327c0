/*
 * Implements LevelSharing for scripts by forwarding each call to the LevelRequests it was built
 * with or to the browser helpers, keeping no state of its own.
 */
#include "online/level_sharing_api.h"

#include "online/browser.h"
#include "online/level_requests.h"

int ScriptLevelSharing::UploadLevel(const std::string& file, const std::string& displayName, uint32_t type,
                                    bool openPage)
{
    return requests_.upload_level(file, displayName, type, openPage);
}

void ScriptLevelSharing::OpenServicePage()
{
    OpenBrowserVorne();
}

void ScriptLevelSharing::OpenLevelPage(const std::string& levelFileName)
{
    OpenBrowserMapPage(levelFileName);
}

uint32_t ScriptLevelSharing::CheckLevelRequests()
{
    // Each script call handles at most one finished download, and the result is the number still
    // pending.
    return requests_.check_level_requests();
}

uint32_t ScriptLevelSharing::RequestStatus() const
{
    return requests_.get_level_request_status();
}

std::string ScriptLevelSharing::RequestName() const
{
    return requests_.get_level_request_name();
}

bool ScriptLevelSharing::RequestIsReplay() const
{
    return requests_.get_level_request_is_replay();
}

int32_t ScriptLevelSharing::RequestType() const
{
    return requests_.get_level_request_type();
}
