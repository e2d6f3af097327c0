#pragma once

#include "script/level_sharing_link.h"

class LevelRequests;

// The scripts' level-sharing functions over the downloads of `requests` and the service's pages; install
// it on an engine with SetLevelSharing. `requests` must outlive it.
class ScriptLevelSharing : public LevelSharing
{
public:
    explicit ScriptLevelSharing(LevelRequests& requests) : requests_(requests) {}

    int UploadLevel(const std::string& file, const std::string& displayName, uint32_t type,
                    bool openPage) override;
    void OpenServicePage() override;
    void OpenLevelPage(const std::string& levelFileName) override;
    uint32_t CheckLevelRequests() override;
    uint32_t RequestStatus() const override;
    std::string RequestName() const override;
    bool RequestIsReplay() const override;
    int32_t RequestType() const override;

private:
    LevelRequests& requests_;
};
