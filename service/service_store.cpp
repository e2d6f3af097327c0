#include "service/service_store.h"

#include <filesystem>
#include <system_error>

namespace
{
constexpr const char* kSchema = R"(
PRAGMA journal_mode = WAL;
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password BLOB NOT NULL,
    email TEXT NOT NULL,
    session_key BLOB NOT NULL DEFAULT x'',
    login_granted INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS replays (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES accounts(id),
    data BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS scores (
    id INTEGER PRIMARY KEY,
    level TEXT NOT NULL,
    user_id INTEGER NOT NULL REFERENCES accounts(id),
    character INTEGER NOT NULL,
    score1 INTEGER NOT NULL,
    score2 INTEGER NOT NULL,
    time INTEGER NOT NULL,
    replay_id INTEGER NOT NULL REFERENCES replays(id));
CREATE INDEX IF NOT EXISTS scores_by_level ON scores(level, user_id);
CREATE TABLE IF NOT EXISTS levels (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    type INTEGER NOT NULL,
    token TEXT NOT NULL,
    data BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS levels_by_token ON levels(token);
CREATE TABLE IF NOT EXISTS script_errors (
    id INTEGER PRIMARY KEY,
    description TEXT NOT NULL,
    callstack TEXT NOT NULL,
    version INTEGER NOT NULL,
    received INTEGER NOT NULL);
)";

// Each player's best run by an order, then the players ranked by the same order. The order is one of
// the two constants below, never a value.
#define RAVELWICK_RANKED_SCORES(order)                                                                       \
    "WITH best AS (SELECT s.*, ROW_NUMBER() OVER (PARTITION BY user_id ORDER BY " order ") AS n "            \
    "FROM scores s WHERE level = ?1), "                                                                      \
    "ranked AS (SELECT *, ROW_NUMBER() OVER (ORDER BY " order ") AS rank FROM best WHERE n = 1) "            \
    "SELECT r.id, a.name, r.rank, r.user_id, r.replay_id, r.character, r.score2, r.score1, r.time "          \
    "FROM ranked r JOIN accounts a ON a.id = r.user_id WHERE r.rank <= ?2 OR r.user_id = ?3 ORDER BY r.rank"

// Higher grades first, then the faster run; the older entry wins a full tie.
constexpr const char* kGradeOrder = RAVELWICK_RANKED_SCORES("score1 DESC, score2 DESC, time ASC, id ASC");
constexpr const char* kSpeedOrder = RAVELWICK_RANKED_SCORES("time ASC, score1 DESC, score2 DESC, id ASC");
#undef RAVELWICK_RANKED_SCORES

uint32_t U32(int64_t value)
{
    return static_cast<uint32_t>(value);
}

// A transaction that rolls back unless committed.
class Transaction
{
public:
    explicit Transaction(SqliteDatabase& db) : db_(db), open_(db.Execute("BEGIN IMMEDIATE")) {}
    ~Transaction()
    {
        if (open_)
            db_.Execute("ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool Open() const { return open_; }
    bool Commit()
    {
        if (!open_ || !db_.Execute("COMMIT"))
            return false;
        open_ = false;
        return true;
    }

private:
    SqliteDatabase& db_;
    bool open_;
};
} // namespace

bool ServiceStore::Open(const std::string& folder)
{
    std::lock_guard guard(lock_);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        error_ = "cannot create " + folder + ": " + error.message();
        return false;
    }
    const std::string path = (std::filesystem::path(folder) / kFileName).string();
    if (!db_.Open(path) || !db_.Execute(kSchema))
    {
        error_ = "cannot open " + path + ": " + db_.Error();
        return false;
    }
    return true;
}

std::optional<uint32_t> ServiceStore::CreateAccount(const std::string& name, const std::string& password,
                                                    const std::string& email, int64_t now)
{
    std::lock_guard guard(lock_);
    SqliteStatement insert(db_,
                           "INSERT OR IGNORE INTO accounts (name, password, email, login_granted, created) "
                           "VALUES (?1, ?2, ?3, ?4, ?4)");
    insert.Bind(1, name);
    insert.BindBlob(2, password);
    insert.Bind(3, email);
    insert.Bind(4, now);
    if (!insert.Run() || db_.Changes() == 0)
        return std::nullopt;
    return U32(db_.LastInsertId());
}

std::optional<ServiceAccount> ServiceStore::ReadAccount(SqliteStatement& statement)
{
    if (!statement.Step())
        return std::nullopt;
    ServiceAccount account;
    account.id = U32(statement.Integer(0));
    account.name = statement.Bytes(1);
    account.password = statement.Bytes(2);
    account.sessionKey = statement.Bytes(3);
    account.loginGranted = statement.Integer(4);
    return account;
}

std::optional<ServiceAccount> ServiceStore::FindAccount(const std::string& name)
{
    std::lock_guard guard(lock_);
    SqliteStatement select(db_, "SELECT id, name, password, session_key, login_granted FROM accounts "
                                "WHERE name = ?1");
    select.Bind(1, name);
    return ReadAccount(select);
}

std::optional<ServiceAccount> ServiceStore::FindAccount(uint32_t id)
{
    std::lock_guard guard(lock_);
    SqliteStatement select(db_, "SELECT id, name, password, session_key, login_granted FROM accounts "
                                "WHERE id = ?1");
    select.Bind(1, int64_t{id});
    return ReadAccount(select);
}

bool ServiceStore::GrantLogin(uint32_t id, int64_t now)
{
    std::lock_guard guard(lock_);
    SqliteStatement update(db_, "UPDATE accounts SET login_granted = ?2 WHERE id = ?1");
    update.Bind(1, int64_t{id});
    update.Bind(2, now);
    return update.Run() && db_.Changes() == 1;
}

bool ServiceStore::SetSessionKey(uint32_t id, const std::string& key)
{
    std::lock_guard guard(lock_);
    SqliteStatement update(db_, "UPDATE accounts SET session_key = ?2 WHERE id = ?1");
    update.Bind(1, int64_t{id});
    update.BindBlob(2, key);
    return update.Run() && db_.Changes() == 1;
}

std::optional<uint32_t> ServiceStore::GuestAccount()
{
    std::lock_guard guard(lock_);
    // An empty password hash matches no password, so nobody logs in as the guest with one.
    SqliteStatement insert(db_,
                           "INSERT OR IGNORE INTO accounts (name, password, email) VALUES (?1, x'', '')");
    insert.Bind(1, std::string_view(kGuestName));
    SqliteStatement select(db_, "SELECT id FROM accounts WHERE name = ?1");
    select.Bind(1, std::string_view(kGuestName));
    if (!insert.Run() || !select.Step())
        return std::nullopt;
    return U32(select.Integer(0));
}

std::optional<uint32_t> ServiceStore::AddScore(const NewScore& score)
{
    std::lock_guard guard(lock_);
    Transaction transaction(db_);
    if (!transaction.Open())
        return std::nullopt;
    SqliteStatement replay(db_, "INSERT INTO replays (user_id, data) VALUES (?1, ?2)");
    replay.Bind(1, int64_t{score.userId});
    replay.BindBlob(2, score.replay);
    if (!replay.Run())
        return std::nullopt;
    const int64_t replayId = db_.LastInsertId();
    SqliteStatement insert(db_,
                           "INSERT INTO scores (level, user_id, character, score1, score2, time, replay_id) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.Bind(1, score.level);
    insert.Bind(2, int64_t{score.userId});
    insert.Bind(3, int64_t{score.character});
    insert.Bind(4, int64_t{score.score1});
    insert.Bind(5, int64_t{score.score2});
    insert.Bind(6, int64_t{score.time});
    insert.Bind(7, replayId);
    if (!insert.Run() || !transaction.Commit())
        return std::nullopt;
    return U32(replayId);
}

std::optional<std::vector<ServiceScore>> ServiceStore::RankedScores(const char* sql, const std::string& level,
                                                                    uint32_t userId, uint32_t listSize)
{
    SqliteStatement select(db_, sql);
    select.Bind(1, level);
    select.Bind(2, int64_t{listSize});
    // Id 0 is nobody's.
    select.Bind(3, int64_t{userId});
    std::vector<ServiceScore> rows;
    while (select.Step())
    {
        ServiceScore row;
        row.scoreId = U32(select.Integer(0));
        row.userName = select.Bytes(1);
        row.rank = U32(select.Integer(2));
        row.userId = U32(select.Integer(3));
        row.replayId = U32(select.Integer(4));
        row.character = U32(select.Integer(5));
        row.score2 = U32(select.Integer(6));
        row.score1 = U32(select.Integer(7));
        row.time = U32(select.Integer(8));
        rows.push_back(std::move(row));
    }
    if (select.Failed())
        return std::nullopt;
    return rows;
}

std::optional<ServiceScoreLists> ServiceStore::LoadScoreLists(const std::string& level, uint32_t userId,
                                                              uint32_t listSize)
{
    std::lock_guard guard(lock_);
    ServiceScoreLists lists;
    const auto split =
        [&](const char* sql, std::vector<ServiceScore>& top, std::vector<ServiceScore>& own, uint32_t& rank)
    {
        auto rows = RankedScores(sql, level, userId, listSize);
        if (!rows)
            return false;
        for (auto& row : *rows)
        {
            if (userId != 0 && row.userId == userId)
            {
                rank = row.rank;
                own.push_back(row);
            }
            if (row.rank <= listSize)
                top.push_back(std::move(row));
        }
        return true;
    };
    if (!split(kGradeOrder, lists.ss, lists.ssUser, lists.rankSs) ||
        !split(kSpeedOrder, lists.speed, lists.speedUser, lists.rankSpeed))
        return std::nullopt;
    SqliteStatement count(db_, "SELECT COUNT(DISTINCT user_id) FROM scores WHERE level = ?1");
    count.Bind(1, level);
    if (!count.Step())
        return std::nullopt;
    lists.total = U32(count.Integer(0));
    return lists;
}

std::optional<ServiceReplay> ServiceStore::FindReplay(uint32_t id)
{
    std::lock_guard guard(lock_);
    SqliteStatement select(db_, "SELECT a.name, r.data FROM replays r JOIN accounts a ON a.id = r.user_id "
                                "WHERE r.id = ?1");
    select.Bind(1, int64_t{id});
    if (!select.Step())
        return std::nullopt;
    return ServiceReplay{select.Bytes(0), select.Bytes(1)};
}

std::optional<uint32_t> ServiceStore::AddLevel(const std::string& name, uint32_t type,
                                               const std::string& token, const std::string& data)
{
    std::lock_guard guard(lock_);
    SqliteStatement insert(db_, "INSERT INTO levels (name, type, token, data) VALUES (?1, ?2, ?3, ?4)");
    insert.Bind(1, name);
    insert.Bind(2, int64_t{type});
    insert.Bind(3, token);
    insert.BindBlob(4, data);
    if (!insert.Run())
        return std::nullopt;
    return U32(db_.LastInsertId());
}

std::optional<ServiceLevel> ServiceStore::ReadLevel(SqliteStatement& statement)
{
    if (!statement.Step())
        return std::nullopt;
    return ServiceLevel{U32(statement.Integer(0)), statement.Bytes(1), U32(statement.Integer(2)),
                        statement.Bytes(3)};
}

std::optional<ServiceLevel> ServiceStore::FindLevel(uint32_t id)
{
    std::lock_guard guard(lock_);
    SqliteStatement select(db_, "SELECT id, name, type, data FROM levels WHERE id = ?1");
    select.Bind(1, int64_t{id});
    return ReadLevel(select);
}

std::optional<ServiceLevel> ServiceStore::FindLevelByToken(const std::string& token)
{
    std::lock_guard guard(lock_);
    SqliteStatement select(db_, "SELECT id, name, type, x'' FROM levels WHERE token = ?1 ORDER BY id DESC");
    select.Bind(1, token);
    return ReadLevel(select);
}

std::vector<ServiceLevel> ServiceStore::LatestLevels(uint32_t limit)
{
    std::lock_guard guard(lock_);
    SqliteStatement select(db_, "SELECT id, name, type, x'' FROM levels ORDER BY id DESC LIMIT ?1");
    select.Bind(1, int64_t{limit});
    std::vector<ServiceLevel> levels;
    while (auto level = ReadLevel(select))
        levels.push_back(std::move(*level));
    return levels;
}

bool ServiceStore::AddScriptError(const std::string& description, const std::string& callStack,
                                  uint32_t version, int64_t now)
{
    std::lock_guard guard(lock_);
    SqliteStatement insert(db_, "INSERT INTO script_errors (description, callstack, version, received) "
                                "VALUES (?1, ?2, ?3, ?4)");
    insert.Bind(1, description);
    insert.Bind(2, callStack);
    insert.Bind(3, int64_t{version});
    insert.Bind(4, now);
    return insert.Run();
}

uint32_t ServiceStore::ScriptErrorCount()
{
    std::lock_guard guard(lock_);
    SqliteStatement count(db_, "SELECT COUNT(*) FROM script_errors");
    return count.Step() ? U32(count.Integer(0)) : 0;
}
