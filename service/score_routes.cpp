#include "core/level_location.h"
#include "service/form_checks.h"
#include "service/request_form.h"
#include "service/service_replies.h"
#include "service/service_server.h"
#include "wire/level_hash.h"
#include "wire/replay_file_header.h"
#include "wire/score_signature.h"

#include <httplib.h>

namespace
{
constexpr const char* kBadForm = "2_The request is not a valid form.";
constexpr const char* kBadSignature = "6_The score's signature does not match.";
constexpr const char* kNotLoggedIn = "7_Not logged in.";

// A level shared through this service is played under the file name the game saves it as, "<name>-<id>",
// and known by the hash of the bytes it was shared with.
std::string SharedLevelIdentity(ServiceStore& store, const std::string& level)
{
    const std::optional<SharedLevelName> split = SplitSharedLevelFileName(level);
    if (!split)
        return {};
    const auto id = ParseDecimal(split->id);
    const auto shared = id ? store.FindLevel(*id) : std::nullopt;
    if (!shared || shared->name != split->name)
        return {};
    return LevelIdentityText(
        HashLevelBytes(reinterpret_cast<const uint8_t*>(shared->data.data()), shared->data.size()));
}
} // namespace

// Fields: "level", and "user" (a user id) for that player's own entries and ranks.
void ServiceServer::ScoreList(const httplib::Request& request, httplib::Response& response)
{
    const RequestForm form(request);
    const std::string level = form.Value("level");
    std::optional<uint32_t> user = 0;
    if (const std::string* text = form.Find("user"))
        user = ParseDecimal(*text);
    if (!form.Valid() || !IsLevelName(level) || !user)
        return ReplyBytes(response, WriteScoreListRefusal());
    const auto lists = store_.LoadScoreLists(level, *user, kScoreListSize);
    ReplyBytes(response, lists ? WriteScoreListReply(*lists) : WriteScoreListRefusal());
}

// A signed run: "user", "character", "level", "score1", "score2", "time", the replay and the signature
// "v0" made with the login key "v1". Answers "0_" and the replay's id.
void ServiceServer::SubmitScore(const httplib::Request& request, httplib::Response& response)
{
    const RequestForm form(request);
    if (!form.Valid())
        return ReplyText(response, kBadForm);
    const SignedScoreFields fields{form.Value("user"),   form.Value("character"), form.Value("level"),
                                   form.Value("score1"), form.Value("score2"),    form.Value("time")};
    const auto user = ParseDecimal(fields.user);
    const auto character = ParseDecimal(fields.character);
    const auto score1 = ParseDecimal(fields.score1);
    const auto score2 = ParseDecimal(fields.score2);
    const auto time = ParseDecimal(fields.time);
    if (!user || !character || *character > 0xFFFF || !score1 || *score1 > 0xFF || !score2 ||
        *score2 > 0xFF || !time || !IsLevelName(fields.level))
        return ReplyText(response, "2_The score's fields are not valid.");

    const std::string replay = form.Value("replay");
    const auto replayLevel = replay.size() <= kMaxReplayBytes ? ReplayFileLevelName(replay) : std::nullopt;
    if (!replayLevel)
        return ReplyText(response, "2_The replay is not valid.");
    if (*replayLevel != fields.level)
        return ReplyText(response, "2_The replay is of another level.");

    // The run is the login key's player's: the key must be a live session of the account it names.
    const int64_t now = NowSeconds();
    const std::string loginKey = form.Value("v1");
    const auto account =
        loginKey.empty() ? std::nullopt : store_.SessionAccount(loginKey, now, kSessionIdleSeconds);
    if (!account || *account != *user)
        return ReplyText(response, kNotLoggedIn);
    std::string identity = config_.levelIdentity ? config_.levelIdentity(fields.level) : std::string();
    if (identity.empty())
        identity = SharedLevelIdentity(store_, fields.level);
    if (identity.empty())
        return ReplyText(response, "5_Unknown level.");
    const std::string signature = form.Value("v0");
    if (!SignatureMatches(signature, fields, loginKey, identity))
        return ReplyText(response, kBadSignature);

    uint32_t replayId = 0;
    switch (store_.AddScore({fields.level, *user, *character, *score1, *score2, *time, replay}, loginKey,
                            signature, now, kSessionIdleSeconds, replayId))
    {
    case ScoreOutcome::Stored:
        return ReplyText(response, "0_" + std::to_string(replayId));
    case ScoreOutcome::NotLoggedIn:
        return ReplyText(response, kNotLoggedIn);
    // A signature is made afresh for every run: one seen before was captured and sent again.
    case ScoreOutcome::SignatureSeen:
        return ReplyText(response, kBadSignature);
    case ScoreOutcome::Failed:
        break;
    }
    ReplyText(response, "9_Service error.");
}

// Field "replay": the id that the score's submission answered with, or that a score list names.
void ServiceServer::ReplayDownload(const httplib::Request& request, httplib::Response& response)
{
    const RequestForm form(request);
    const auto id = ParseDecimal(form.Value("replay"));
    const auto replay = form.Valid() && id ? store_.FindReplay(*id) : std::nullopt;
    ReplyBytes(response, replay ? WriteReplayReply(replay->userName, replay->data) : WriteReplayRefusal());
}
