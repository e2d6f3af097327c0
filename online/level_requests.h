#pragma once

#include "online/protocol_url.h"

#include <cstdint>
#include <functional>
#include <list>
#include <string>

class qo_http_request;
class qoHttpManager;

// What became of a finished replay download handed to the current scene.
struct ReplayLoad
{
    enum class Outcome
    {
        NoScene, // nothing to load it into yet: the download waits
        Failed,  // not a replay the scene could read
        Loaded,
    };
    Outcome outcome = Outcome::NoScene;
    std::string levelName; // the level the loaded replay was played on
};
using ReplaySceneLoader = std::function<ReplayLoad(qo_http_request& request)>;

// The level and replay downloads under way, oldest first, and what the scripts read of the last one
// handled. Logic thread only.
class LevelRequests
{
public:
    // The level-request type after a level URL and after a replay URL.
    static constexpr int32_t kTypeLevel = 1;
    static constexpr int32_t kTypeReplay = -1;
    // The level-request status.
    static constexpr uint32_t kStatusNone = 0;
    static constexpr uint32_t kStatusSaved = 1;
    static constexpr uint32_t kStatusReady = 2;

    explicit LevelRequests(qoHttpManager* manager) : manager_(manager) {}
    ~LevelRequests();
    LevelRequests(const LevelRequests&) = delete;
    LevelRequests& operator=(const LevelRequests&) = delete;

    // Downloads a level from the service, to be saved as "<name>-<id>" among the downloaded levels. False,
    // and nothing requested, when that file name could leave the folder.
    bool RequestLevelDownload(int32_t kind, const ProtocolRequest& level);
    // Downloads a replay from the backend.
    bool RequestReplayDownload(int32_t kind, const ProtocolRequest& replay);

    // Loads finished replay downloads; without one, replays wait.
    void SetReplayLoader(ReplaySceneLoader loader) { replayLoader_ = std::move(loader); }

    // What a new protocol request resets.
    void SetRequestType(int32_t type) { type_ = type; }
    void ClearReplayLevelName() { replayLevelName_.clear(); }

    // Handles the oldest finished download, if any: a level is saved, a replay loaded and its level
    // located (and downloaded when it is a shared level that is missing). Returns the downloads left.
    uint32_t check_level_requests();
    uint32_t get_level_request_status() const { return status_; }
    int32_t get_level_request_type() const { return type_; }
    bool get_level_request_is_replay() const { return !replayLevelName_.empty(); }
    std::string get_level_request_name() const { return name_; }
    // Uploads a level of the user's own on this manager (see UploadLevel).
    int upload_level(const std::string& file, const std::string& displayName, uint32_t type, bool openPage);

    size_t Count() const { return records_.size(); }
    const std::string& ReplayLevelName() const { return replayLevelName_; }

private:
    struct Record
    {
        int32_t kind;
        qo_http_request* request; // the reference that creating it gave
        std::string id;
        std::string name;
    };

    void Append(int32_t kind, qo_http_request* request, const ProtocolRequest& what);
    void SaveLevel(const Record& record);
    // False when the replay has to wait for a scene.
    bool LoadReplay(const Record& record);

    qoHttpManager* manager_;
    std::list<Record> records_;
    ReplaySceneLoader replayLoader_;
    int32_t type_ = 0;
    uint32_t status_ = kStatusNone;
    std::string name_;
    std::string replayLevelName_;
};
