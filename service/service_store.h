#pragma once

#include "service/sqlite_db.h"

#include <cstdint>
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
    // The login key of the last backend login; empty before the first.
    std::string sessionKey;
    // Seconds since the epoch of the last password login or registration; 0 for none.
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

// Accounts, scores, replays, levels and script error reports in one SQLite file. Every method may be
// called from any server thread; each is one transaction.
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
    bool GrantLogin(uint32_t id, int64_t now);
    bool SetSessionKey(uint32_t id, const std::string& key);
    // The one account that every guest login shares, made on first use.
    std::optional<uint32_t> GuestAccount();

    // Stores the replay and the score together; the replay's id, or nullopt on a database failure.
    std::optional<uint32_t> AddScore(const NewScore& score);
    // Up to `listSize` best players by each order, and `userId`'s own best where it has one.
    std::optional<ServiceScoreLists> LoadScoreLists(const std::string& level, uint32_t userId,
                                                    uint32_t listSize);
    std::optional<ServiceReplay> FindReplay(uint32_t id);

    std::optional<uint32_t> AddLevel(const std::string& name, uint32_t type, const std::string& token,
                                     const std::string& data);
    std::optional<ServiceLevel> FindLevel(uint32_t id);
    std::optional<ServiceLevel> FindLevelByToken(const std::string& token);
    // The newest first, without their data.
    std::vector<ServiceLevel> LatestLevels(uint32_t limit);

    bool AddScriptError(const std::string& description, const std::string& callStack, uint32_t version,
                        int64_t now);
    uint32_t ScriptErrorCount();

private:
    std::optional<ServiceAccount> ReadAccount(SqliteStatement& statement);
    std::optional<std::vector<ServiceScore>> RankedScores(const char* sql, const std::string& level,
                                                          uint32_t userId, uint32_t listSize);
    std::optional<ServiceLevel> ReadLevel(SqliteStatement& statement);

    std::mutex lock_;
    SqliteDatabase db_;
    std::string error_;
};
