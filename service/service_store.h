#pragma once

#include "service/board_ranks.h"
#include "service/sqlite_pool.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct ServiceAccount
{
    uint32_t id = 0;
    std::string name;
    // As HashPassword stores it; empty for the guest.
    std::string password;
    // Seconds since the epoch of the password login or registration whose backend login is still to come;
    // 0 for none.
    int64_t loginGranted = 0;
};

// One row of a score list, as the score-list reply carries it.
struct ServiceScore
{
    uint32_t scoreId = 0;
    std::string userName;
    uint32_t rank = 0;
    uint32_t userId = 0;
    uint32_t replayId = 0;
    uint32_t character = 0;
    uint32_t score1 = 0;
    uint32_t score2 = 0;
    uint32_t time = 0;
};

// The four lists of a level: the best by grades and by time, each with the asking player's own entry, and
// that player's ranks. Every player counts with their best run only.
struct ServiceScoreLists
{
    std::vector<ServiceScore> ss, ssUser, speed, speedUser;
    uint32_t rankSs = 0;
    uint32_t rankSpeed = 0;
    uint32_t total = 0;
};

struct NewScore
{
    std::string level;
    uint32_t userId = 0;
    uint32_t character = 0;
    uint32_t score1 = 0;
    uint32_t score2 = 0;
    uint32_t time = 0;
    std::string replay;
};

// What became of a submitted run.
enum class ScoreOutcome
{
    Stored,
    // The login key names no session, or one idle for too long, or another player's.
    NotLoggedIn,
    // The session sent this very signature before: a captured submission sent again.
    SignatureSeen,
    Failed,
};

struct ServiceReplay
{
    std::string userName;
    std::string data;
};

struct ServiceLevel
{
    uint32_t id = 0;
    std::string name;
    uint32_t type = 0;
    // Empty in listings.
    std::string data;
};

// Accounts, sessions, scores, replays, levels and script error reports in one SQLite file (WAL journal).
// Every method may be called from any server thread; each is one transaction on a connection of its own,
// so reads never wait; writes take turns, as SQLite has them do.
class ServiceStore
{
public:
    static constexpr const char* kFileName = "service.sqlite";
    static constexpr const char* kGuestName = "guest";

    // Opens (creating what is missing) `folder`/service.sqlite; false with Error() when it cannot.
    bool Open(const std::string& folder);
    std::string Error() const { return error_; }

    // nullopt when the name is taken (names compare without case) or on a database failure.
    std::optional<uint32_t> CreateAccount(const std::string& name, const std::string& password,
                                          const std::string& email, int64_t now);
    std::optional<ServiceAccount> FindAccount(const std::string& name);
    std::optional<ServiceAccount> FindAccount(uint32_t id);
    // Allows the account one backend login (see OpenSession).
    bool GrantLogin(uint32_t id, int64_t now);

    // A session under the new login key `key`: for the guest account that every guest shares (made on
    // first use), or for the account named when a password login or registration of it granted a backend
    // login less than `grantSeconds` ago, a grant that this uses up. Sessions idle for more than
    // `idleSeconds` go on the way. The account's id; nullopt when refused or on a database failure.
    std::optional<uint32_t> OpenSession(const std::string& name, const std::string& key, int64_t now,
                                        int64_t grantSeconds, int64_t idleSeconds);
    // The account of the session under `key` when it was used within `idleSeconds`.
    std::optional<uint32_t> SessionAccount(const std::string& key, int64_t now, int64_t idleSeconds);

    // Stores the replay and the run together, credited to the session's account (which must be the run's
    // player), and remembers the signature for the session's life. `replayId` is set when stored.
    ScoreOutcome AddScore(const NewScore& score, const std::string& sessionKey, const std::string& signature,
                          int64_t now, int64_t idleSeconds, uint32_t& replayId);
    // Up to `listSize` best players by each order, and `userId`'s own best where it has one.
    std::optional<ServiceScoreLists> LoadScoreLists(const std::string& level, uint32_t userId,
                                                    uint32_t listSize);
    std::optional<ServiceReplay> FindReplay(uint32_t id);

    // The new level's id; nullopt when the stored levels would pass `maxTotalBytes` with it (`full` is
    // then set) or on a database failure.
    std::optional<uint32_t> AddLevel(const std::string& name, uint32_t type, const std::string& token,
                                     const std::string& data, uint64_t maxTotalBytes, bool& full);
    std::optional<ServiceLevel> FindLevel(uint32_t id);
    std::optional<ServiceLevel> FindLevelByToken(const std::string& token);
    // The newest first, without their data.
    std::vector<ServiceLevel> LatestLevels(uint32_t limit);

    bool AddScriptError(const std::string& description, const std::string& callStack, uint32_t version,
                        int64_t now);
    uint32_t ScriptErrorCount();

private:
    using BindKey = std::function<void(SqliteStatement&)>;
    // `column` is one of ours, never a value.
    std::optional<ServiceAccount> FindAccountBy(const char* column, const BindKey& bind);

    SqlitePool connections_;
    BoardRanks ranks_;
    // SQLite lets one connection write at a time; waiting here costs less than its busy retries.
    std::mutex writeLock_;
    std::string error_;
};
