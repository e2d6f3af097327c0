/*
 * Keeps a list of pending level and replay downloads, each holding the one reference its request
 * was created with, and turns finished ones into saved files or loaded replays.
 * RequestLevelDownload and RequestReplayDownload start a transfer and append a record. The scripts
 * then call check_level_requests repeatedly; each call handles at most one finished download and
 * sets status_, name_ and type_ for them to read. A replay is loaded through the loader the owner
 * installed, and loading it may queue a download of the replay's level.
 */
#include "online/level_requests.h"

#include "core/debug_stream.h"
#include "core/level_location.h"
#include "core/path_safety.h"
#include "core/whole_file.h"
#include "online/http_request.h"
#include "online/level_upload.h"
#include "online/replay_level_location.h"
#include "online/service_id.h"
#include "script/engine_globals.h"
#include "script/service_urls.h"
#include "world/level_files/level_file.h"

#include <filesystem>
#include <system_error>

namespace
{
// Why a finished transfer brought nothing to keep.
std::string FailureOf(const qo_http_request& request)
{
    // Checked in this order: a libcurl failure gives its text, then a completed transfer with a
    // non-2xx status gives that status, and what is left is a 2xx reply of zero bytes.
    if (request.TransferResult() != 0)
        return curl_easy_strerror(static_cast<CURLcode>(request.TransferResult()));
    if (!request.Succeeded())
        return "HTTP status " + std::to_string(request.HttpStatus());
    return "empty reply";
}
} // namespace

LevelRequests::~LevelRequests()
{
    // Each record owns the reference its request was created with, and gives it up here whether
    // the transfer has ended or not.
    for (Record& record : records_)
        record.request->Release();
}

bool LevelRequests::RequestLevelDownload(int32_t kind, const ProtocolRequest& level)
{
    // An id that IsServiceId rejects stops here, before any file name or request exists.
    if (!IsServiceId(level.id))
    {
        debugStream << "Refused to download the level \"" << level.name << "\": \"" << level.id
                    << "\" is no level id\n";
        return false;
    }
    // The name and id come from a URL or a replay, and end up as a file name.
    const std::string fileName = SharedLevelFileName({level.name, level.id});
    if (!IsSafeFileName(fileName))
    {
        debugStream << "Refused to download a level as \"" << fileName << "\"\n";
        return false;
    }
    // The new request's single reference passes to the record, which releases it once the download
    // is handled or in the destructor.
    auto* request = new qo_http_request(manager_);
    request->SetUrl(ServiceHostUrl() + "gi/downloader.php");
    request->add_var("id", level.id);
    request->submit();
    Append(kind, request, level);
    return true;
}

bool LevelRequests::RequestReplayDownload(int32_t kind, const ProtocolRequest& replay)
{
    // Unlike a level download, the replay id gets no check, because nothing is saved under it: the
    // reply only goes to the replay loader.
    auto* request = new qo_http_request(manager_);
    request->SetUrl(g_backend_url + "get_replay.php");
    request->add_var("replay", replay.id);
    request->submit();
    Append(kind, request, replay);
    return true;
}

void LevelRequests::Append(int32_t kind, qo_http_request* request, const ProtocolRequest& what)
{
    records_.push_back(Record{kind, request, what.id, what.name});
}

uint32_t LevelRequests::check_level_requests()
{
    // Reset on every call, so a Saved or Ready status can be read only until the next call.
    status_ = kStatusNone;
    // Oldest first. The break after the erase means at most one finished download is handled per
    // call, and the erased iterator is never advanced.
    for (auto record = records_.begin(); record != records_.end(); ++record)
    {
        // A running transfer is skipped, so finished downloads behind it are still handled.
        if (record->request->get_state() == 0)
            continue;
        if (record->kind != ProtocolRequest::kReplay)
            SaveLevel(*record);
        // A replay waiting for a scene lets the downloads behind it through.
        else if (!LoadReplay(*record))
            continue;
        // LoadReplay may have appended a level download. A std::list push_back keeps this iterator
        // valid, and the new record counts in the size returned.
        record->request->Release();
        records_.erase(record);
        break;
    }
    return static_cast<uint32_t>(records_.size());
}

void LevelRequests::SaveLevel(const Record& record)
{
    // Built with the same SharedLevelFileName call whose result RequestLevelDownload checked.
    const std::string fileName = SharedLevelFileName({record.name, record.id});
    const qo_http_request& request = *record.request;
    // An error page or a cut transfer is no level: nothing is written, and an older copy stays.
    if (!request.Succeeded() || request.ResponseSize() == 0)
    {
        debugStream << "Error downloading map " << fileName << ": " << FailureOf(request) << "\n";
        return;
    }
    // Only a whole level replaces what the player has: a page, a reply of another kind or a damaged file
    // would leave an empty world where a good copy was.
    if (!CheckLevelFile(request.ResponseData(), request.ResponseSize(), fileName))
    {
        debugStream << "Error downloading map " << fileName << ": the reply is no level file\n";
        return;
    }
    if (!SaveFileAtomically(DownloadedLevelPath(fileName), request.ResponseData(), request.ResponseSize()))
    {
        debugStream << "Error saving downloaded map\n";
        return;
    }
    name_ = fileName;
    // An installPlay download reports kStatusReady and a plain install reports kStatusSaved. name_
    // changes only on this path, after the file is written.
    status_ = record.kind == ProtocolRequest::kInstallPlay ? kStatusReady : kStatusSaved;
    debugStream << "Downloaded map " << record.name << "\n";
}

bool LevelRequests::LoadReplay(const Record& record)
{
    ReplayLoad load;
    // A failed transfer never reaches the loader. Without a loader, a good reply keeps the default
    // NoScene outcome and waits.
    if (!record.request->Succeeded())
        load.outcome = ReplayLoad::Outcome::Failed;
    else if (replayLoader_)
        load = replayLoader_(*record.request);
    if (load.outcome == ReplayLoad::Outcome::NoScene)
        return false;
    if (load.outcome == ReplayLoad::Outcome::Failed)
    {
        debugStream << "Error loading replay\n";
        return true;
    }

    // The replay is loaded at this point. Both names take the replay's level, and type_ takes its
    // location type, for example kShared for a downloaded level.
    replayLevelName_ = load.levelName;
    name_ = load.levelName;
    const ReplayLevelLocation location = LocateReplayLevel(replayLevelName_);
    type_ = location.Type();
    if (location.location == LevelLocation::Downloaded)
    {
        std::error_code error;
        // A shared level already on disk is Ready at once. Otherwise it is downloaded as
        // kInstallPlay, so its later SaveLevel sets Ready. A filesystem error counts as a missing
        // file.
        if (std::filesystem::is_regular_file(DownloadedLevelPath(replayLevelName_), error))
            status_ = kStatusReady;
        else
            RequestLevelDownload(
                ProtocolRequest::kInstallPlay,
                ProtocolRequest{ProtocolRequest::kInstallPlay, location.shared.id, location.shared.name});
    }
    else if (location.location)
    {
        // A game or extra level is on hand. An unknown location leaves the status at kStatusNone
        // and type_ at kUnknown.
        status_ = kStatusReady;
    }
    // True for both the loaded and the failed case, so the caller drops the record.
    return true;
}

int LevelRequests::upload_level(const std::string& file, const std::string& displayName, uint32_t type,
                                bool openPage)
{
    // UploadLevel's default wait applies, so the calling thread stands still until the reply comes
    // or the deadline passes.
    return UploadLevel(manager_, file, displayName, type, openPage);
}
