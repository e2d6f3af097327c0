/*
 * Keeps the online service's data in one SQLite file reached through a connection pool: accounts
 * with their login grants, sessions with the run signatures each has used, replays, runs with each
 * player's best per board, level uploads and script error reports. Every write is taken in turn
 * under `writeLock_`, most inside an IMMEDIATE transaction that rolls back on any early return,
 * while reads borrow a connection of their own. Open must succeed first, since it builds the
 * schema and catches up older files. A stored run moves the ranks held in `ranks_` only after its
 * commit.
 */
#include "service/service_store.h"

#include <filesystem>
#include <system_error>

namespace
{
// Kept in step with every run submitted: each player's best run of each level by each order
// (`best_runs`, its order as three ascending keys), the players of each level, and the bytes of all levels
// stored. They make a list, a rank and a total read a few index entries instead of every run.
constexpr const char* kSchema = R"(
PRAGMA journal_mode = WAL;
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password BLOB NOT NULL,
    email TEXT NOT NULL,
    session_key BLOB NOT NULL DEFAULT x'',
    login_granted INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions (
    key BLOB PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    created INTEGER NOT NULL,
    last_used INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS sessions_by_use ON sessions(last_used);
CREATE TABLE IF NOT EXISTS session_signatures (
    session_key BLOB NOT NULL REFERENCES sessions(key) ON DELETE CASCADE,
    signature BLOB NOT NULL,
    PRIMARY KEY (session_key, signature)) WITHOUT ROWID;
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
CREATE TABLE IF NOT EXISTS best_runs (
    board INTEGER NOT NULL,
    level TEXT NOT NULL,
    user_id INTEGER NOT NULL,
    k1 INTEGER NOT NULL,
    k2 INTEGER NOT NULL,
    k3 INTEGER NOT NULL,
    score_id INTEGER NOT NULL,
    PRIMARY KEY (board, level, user_id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS best_runs_ranked ON best_runs(board, level, k1, k2, k3, score_id);
CREATE TABLE IF NOT EXISTS level_players (
    level TEXT PRIMARY KEY,
    players INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS levels (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    type INTEGER NOT NULL,
    token TEXT NOT NULL,
    data BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS levels_by_token ON levels(token);
CREATE TABLE IF NOT EXISTS stored_totals (
    name TEXT PRIMARY KEY,
    value INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS script_errors (
    id INTEGER PRIMARY KEY,
    description TEXT NOT NULL,
    callstack TEXT NOT NULL,
    version INTEGER NOT NULL,
    received INTEGER NOT NULL);
)";

// A file written before the tables above were kept in step gets them filled from what it holds, once
// (while `best_runs` is empty and `scores` is not); the login key of its accounts' last logins becomes a
// session each, so nobody is logged out.
constexpr const char* kNeedsCatchUp =
    "SELECT EXISTS (SELECT 1 FROM scores) AND NOT EXISTS (SELECT 1 FROM best_runs)";
// Picks each player's best run per level on each board, in the order KeysOf gives, with the run id
// as the last tie-break, so the older run wins as it does in KeepBest. Players are counted from
// the grades board alone, because every player with a run has one entry on each board.
constexpr const char* kCatchUpRuns = R"(
INSERT INTO best_runs
    SELECT 0, level, user_id, -score1, -score2, time, id FROM (
        SELECT *, ROW_NUMBER() OVER (PARTITION BY level, user_id ORDER BY score1 DESC, score2 DESC, time, id) AS n
        FROM scores)
    WHERE n = 1;
INSERT INTO best_runs
    SELECT 1, level, user_id, time, -score1, -score2, id FROM (
        SELECT *, ROW_NUMBER() OVER (PARTITION BY level, user_id ORDER BY time, score1 DESC, score2 DESC, id) AS n
        FROM scores)
    WHERE n = 1;
DELETE FROM level_players;
INSERT INTO level_players SELECT level, COUNT(*) FROM best_runs WHERE board = 0 GROUP BY level;
)";
// This batch runs on every Open, not only when runs need catching up. The OR IGNORE leaves an
// existing byte total alone, and clearing `session_key` leaves a later run no account key to turn
// into a session. The `level_bytes` row made here is the one that AddLevel's UPDATE needs.
constexpr const char* kCatchUpRest = R"(
INSERT OR IGNORE INTO stored_totals SELECT 'level_bytes', COALESCE(SUM(length(data)), 0) FROM levels;
INSERT OR IGNORE INTO sessions
    SELECT session_key, id, CAST(strftime('%s') AS INTEGER), CAST(strftime('%s') AS INTEGER)
    FROM accounts WHERE session_key != x'';
UPDATE accounts SET session_key = x'' WHERE session_key != x'';
)";

// The two orders of a level's runs, as the keys that `best_runs` sorts ascending: higher grades first
// then the faster run, or the faster run first then higher grades; the older run wins a full tie.
enum Board : int64_t
{
    // These values are stored in `best_runs.board` and appear as the literals 0 and 1 in
    // kCatchUpRuns.
    kGrades = 0,
    kSpeed = 1,
};

struct BoardKeys
{
    // Compared as a tuple in this order, with lower values first.
    int64_t k1, k2, k3;
};

// Negating the grades makes higher grades sort first in ascending order. For example, score1 3,
// score2 5 and time 120 give {-3, -5, 120} on grades and {120, -3, -5} on speed. A run with score1
// 4 gives -4, so it comes ahead on grades whatever its time.
BoardKeys KeysOf(Board board, int64_t score1, int64_t score2, int64_t time)
{
    if (board == kGrades)
        return {-score1, -score2, time};
    return {time, -score1, -score2};
}

// Keeps the low 32 bits of a stored integer.
uint32_t U32(int64_t value)
{
    return static_cast<uint32_t>(value);
}

// A transaction that rolls back unless committed; never open without a connection. Writers begin
// IMMEDIATE (they take SQLite's write lock at once); readers see one snapshot throughout.
class Transaction
{
public:
    // `open_` is false when there is no connection or BEGIN fails; in that case Commit fails and
    // the destructor issues nothing.
    Transaction(SqliteDatabase* db, bool write)
        : db_(db), open_(db != nullptr && db->Execute(write ? "BEGIN IMMEDIATE" : "BEGIN"))
    {
    }
    ~Transaction()
    {
        if (open_)
            db_->Execute("ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool Open() const { return open_; }
    // A failed COMMIT leaves `open_` set, so the destructor still rolls back.
    bool Commit()
    {
        if (!open_ || !db_->Execute("COMMIT"))
            return false;
        open_ = false;
        return true;
    }

private:
    SqliteDatabase* db_;
    bool open_;
};

// SQLite's one writer at a time, taken in turn here: the write lock, a connection and an IMMEDIATE
// transaction on it.
class WriteTransaction
{
public:
    // Members are built in declaration order: the mutex is held before a connection is borrowed
    // and BEGIN runs. On destruction the rollback happens and the lease is returned before the
    // mutex is released. An empty lease gives a null connection and a transaction that is not
    // open, so Db is only usable when Open is true.
    WriteTransaction(std::mutex& lock, SqlitePool& pool)
        : guard_(lock), db_(pool.Borrow()), transaction_(db_.get(), true)
    {
    }
    bool Open() const { return transaction_.Open(); }
    SqliteDatabase& Db() { return *db_; }
    bool Commit() { return transaction_.Commit(); }

private:
    std::lock_guard<std::mutex> guard_;
    SqlitePool::Lease db_;
    Transaction transaction_;
};

// A board's entries with their runs and players (columns as ReadScore reads them, then the three keys),
// of board ?1 and level ?2; `tail` picks which, with ?3.
std::string BoardQuery(const char* tail)
{
    // Columns 0 to 7 are the ones ReadScore reads, with score2 before score1. Columns 8 to 10 are
    // the three keys that LoadBoard passes to the held ranks.
    return std::string(
               "SELECT s.id, a.name, s.user_id, s.replay_id, s.character, s.score2, s.score1, s.time, "
               "b.k1, b.k2, b.k3 FROM best_runs b JOIN scores s ON s.id = b.score_id "
               "JOIN accounts a ON a.id = b.user_id WHERE b.board = ?1 AND b.level = ?2 ") +
           tail;
}

// The rank comes from the caller, not from the row.
ServiceScore ReadScore(const SqliteStatement& row, uint32_t rank)
{
    ServiceScore score;
    score.scoreId = U32(row.Integer(0));
    score.userName = row.Bytes(1);
    score.rank = rank;
    score.userId = U32(row.Integer(2));
    score.replayId = U32(row.Integer(3));
    score.character = U32(row.Integer(4));
    score.score2 = U32(row.Integer(5));
    score.score1 = U32(row.Integer(6));
    score.time = U32(row.Integer(7));
    return score;
}

// The top `listSize` of a board, then `userId`'s own entry with its rank, which the held board gives.
bool LoadBoard(SqliteDatabase& db, const BoardRanks& ranks, Board board, const std::string& level,
               uint32_t userId, uint32_t listSize, std::vector<ServiceScore>& top,
               std::vector<ServiceScore>& own, uint32_t& rank)
{
    // Both statements take the board as ?1 and the level as ?2. ?3 is the list length for `best`
    // and the player id for `mine`.
    SqliteStatement best(db, BoardQuery("ORDER BY b.k1, b.k2, b.k3, b.score_id LIMIT ?3").c_str());
    SqliteStatement mine(db, BoardQuery("AND b.user_id = ?3").c_str());
    for (auto [statement, third] : {std::pair{&best, int64_t{listSize}}, std::pair{&mine, int64_t{userId}}})
    {
        statement->Bind(1, int64_t{board});
        statement->Bind(2, level);
        statement->Bind(3, third);
    }
    // Top entries are ranked by their place in the sorted list, starting at 1, with the score id
    // as the last tie-break.
    while (best.Step())
        top.push_back(ReadScore(best, U32(top.size() + 1)));
    // If Step stopped on an error rather than at the end of the rows, the whole load fails.
    if (best.Failed())
        return false;
    // Id 0 is nobody's.
    if (userId == 0)
        return true;
    // A player with no entry on this board leaves `own` empty and `rank` unchanged.
    if (!mine.Step())
        return !mine.Failed();
    // The key ends with the score id, matching the order of `best_runs_ranked`. The rank is one
    // more than what Ahead gives, so it comes from the held board rather than from this
    // connection's snapshot.
    const auto ahead =
        ranks.Ahead(board, level, {mine.Integer(8), mine.Integer(9), mine.Integer(10), mine.Integer(0)});
    if (!ahead)
        return false;
    rank = *ahead + 1;
    own.push_back(ReadScore(mine, rank));
    return true;
}

// Runs on the connection Open borrows, while Open holds `writeLock_`, all inside one write
// transaction. The runs batch is skipped when the check says it is not needed, but kCatchUpRest
// runs every time.
bool CatchUp(SqliteDatabase& db)
{
    Transaction transaction(&db, true);
    SqliteStatement needed(db, kNeedsCatchUp);
    if (!transaction.Open() || !needed.Step())
        return false;
    const bool runs = needed.Integer(0) != 0;
    // Resetting the check's statement means it is no longer active while the batches execute.
    needed.Reset();
    return (!runs || db.Execute(kCatchUpRuns)) && db.Execute(kCatchUpRest) && transaction.Commit();
}

// A player's best entry of a board, before and after a run.
struct BestMove
{
    Board board;
    // Empty when the player had no entry on the board before this run.
    std::optional<BoardRanks::Key> old;
    BoardRanks::Key now;
};

// Keeps the run as the player's best of the board when it is their first or beats the one kept; the move
// when it was kept. False on a database failure.
bool KeepBest(SqliteDatabase& db, Board board, const NewScore& score, int64_t scoreId,
              std::vector<BestMove>& moves)
{
    // At most one entry matches, since board, level and player form the table's primary key.
    SqliteStatement kept(db, "SELECT k1, k2, k3, score_id FROM best_runs WHERE board = ?1 AND level = ?2 AND "
                             "user_id = ?3");
    kept.Bind(1, int64_t{board});
    kept.Bind(2, score.level);
    kept.Bind(3, int64_t{score.userId});
    std::optional<BoardRanks::Key> old;
    if (kept.Step())
        old = BoardRanks::Key{kept.Integer(0), kept.Integer(1), kept.Integer(2), kept.Integer(3)};
    if (kept.Failed())
        return false;
    // Only the three keys are compared, so equal keys keep the stored run. For example, a new run
    // {-3, -5, 110} against an old {-3, -5, 120} is lower on the third key and is kept, but a new
    // {-3, -5, 120} is not.
    const BoardKeys keys = KeysOf(board, score.score1, score.score2, score.time);
    // A later run never wins a full tie.
    if (old && std::tuple{keys.k1, keys.k2, keys.k3} >=
                   std::tuple{std::get<0>(*old), std::get<1>(*old), std::get<2>(*old)})
        return true;
    // UPDATE when the player already had an entry, INSERT for their first run on this board.
    SqliteStatement keep(db, old ? "UPDATE best_runs SET k1 = ?4, k2 = ?5, k3 = ?6, score_id = ?7 "
                                   "WHERE board = ?1 AND level = ?2 AND user_id = ?3"
                                 : "INSERT INTO best_runs (board, level, user_id, k1, k2, k3, score_id) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    keep.Bind(1, int64_t{board});
    keep.Bind(2, score.level);
    keep.Bind(3, int64_t{score.userId});
    keep.Bind(4, keys.k1);
    keep.Bind(5, keys.k2);
    keep.Bind(6, keys.k3);
    keep.Bind(7, scoreId);
    if (!keep.Run())
        return false;
    // A move is recorded only when the entry changed, so the caller learns which boards' held
    // ranks must move.
    moves.push_back({board, old, {keys.k1, keys.k2, keys.k3, scoreId}});
    return true;
}

// Every entry of a board, for holding its ranks.
std::optional<std::vector<BoardRanks::Key>> BoardEntries(SqliteDatabase& db, Board board,
                                                         const std::string& level)
{
    // Every entry's keys with the score id last, in no particular order; nullopt when reading
    // fails.
    SqliteStatement select(db, "SELECT k1, k2, k3, score_id FROM best_runs WHERE board = ?1 AND level = ?2");
    select.Bind(1, int64_t{board});
    select.Bind(2, level);
    std::vector<BoardRanks::Key> keys;
    while (select.Step())
        keys.emplace_back(select.Integer(0), select.Integer(1), select.Integer(2), select.Integer(3));
    if (select.Failed())
        return std::nullopt;
    return keys;
}
} // namespace

// The whole open runs under `writeLock_`, so no write starts before the schema and the catch-up
// are in place. A folder that already exists is not an error.
bool ServiceStore::Open(const std::string& folder)
{
    std::lock_guard guard(writeLock_);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        error_ = "cannot create " + folder + ": " + error.message();
        return false;
    }
    const std::string path = (std::filesystem::path(folder) / kFileName).string();
    if (!connections_.Open(path, kSchema))
    {
        error_ = "cannot open " + path + ": " + connections_.Error();
        return false;
    }
    auto db = connections_.Borrow();
    if (!db || !CatchUp(*db))
    {
        error_ = "cannot bring " + path + " up to date: " + (db ? db->Error() : std::string("no connection"));
        return false;
    }
    return true;
}

// Names are unique regardless of case, so a name already taken in any case makes the OR IGNORE
// insert nothing and gives nullopt. `login_granted` is set to `now` as GrantLogin would, so the
// new account may open one session within the grant time.
std::optional<uint32_t> ServiceStore::CreateAccount(const std::string& name, const std::string& password,
                                                    const std::string& email, int64_t now)
{
    std::lock_guard guard(writeLock_);
    auto db = connections_.Borrow();
    if (!db)
        return std::nullopt;
    SqliteStatement insert(*db,
                           "INSERT OR IGNORE INTO accounts (name, password, email, login_granted, created) "
                           "VALUES (?1, ?2, ?3, ?4, ?4)");
    insert.Bind(1, name);
    insert.BindBlob(2, password);
    insert.Bind(3, email);
    insert.Bind(4, now);
    if (!insert.Run() || db->Changes() == 0)
        return std::nullopt;
    return U32(db->LastInsertId());
}

// `column` is spliced into the SQL text; the two callers pass `name` and `id`. A missing row and a
// failed read both give nullopt. Name lookups ignore case because of the column's collation.
std::optional<ServiceAccount> ServiceStore::FindAccountBy(const char* column, const BindKey& bind)
{
    auto db = connections_.Borrow();
    if (!db)
        return std::nullopt;
    SqliteStatement select(
        *db, (std::string("SELECT id, name, password, login_granted FROM accounts WHERE ") + column + " = ?1")
                 .c_str());
    bind(select);
    if (!select.Step())
        return std::nullopt;
    ServiceAccount account;
    account.id = U32(select.Integer(0));
    account.name = select.Bytes(1);
    account.password = select.Bytes(2);
    account.loginGranted = select.Integer(3);
    return account;
}

std::optional<ServiceAccount> ServiceStore::FindAccount(const std::string& name)
{
    return FindAccountBy("name", [&](SqliteStatement& select) { select.Bind(1, name); });
}

std::optional<ServiceAccount> ServiceStore::FindAccount(uint32_t id)
{
    return FindAccountBy("id", [&](SqliteStatement& select) { select.Bind(1, int64_t{id}); });
}

// False when no account has this id. The update runs under `writeLock_` but without a transaction.
bool ServiceStore::GrantLogin(uint32_t id, int64_t now)
{
    std::lock_guard guard(writeLock_);
    auto db = connections_.Borrow();
    if (!db)
        return false;
    SqliteStatement update(*db, "UPDATE accounts SET login_granted = ?2 WHERE id = ?1");
    update.Bind(1, int64_t{id});
    update.Bind(2, now);
    return update.Run() && db->Changes() == 1;
}

// Runs in one write transaction: idle sessions are deleted, then the account's grant is consumed
// (or the guest account is made), then the id is looked up and the session added. A failure at any
// step returns nullopt without committing.
std::optional<uint32_t> ServiceStore::OpenSession(const std::string& name, const std::string& key,
                                                  int64_t now, int64_t grantSeconds, int64_t idleSeconds)
{
    WriteTransaction transaction(writeLock_, connections_);
    if (!transaction.Open())
        return std::nullopt;
    SqliteDatabase& db = transaction.Db();
    SqliteStatement expire(db, "DELETE FROM sessions WHERE last_used < ?1");
    // Sessions last used before now - idleSeconds are dropped. For example, with an idle time of
    // 86400 and now at 100000, those last used before 13600 are deleted.
    expire.Bind(1, now - idleSeconds);
    if (!expire.Run())
        return std::nullopt;

    const bool guest = name == kGuestName;
    if (guest)
    {
        // An empty password hash matches no password, so nobody logs in as the guest with one.
        SqliteStatement insert(db,
                               "INSERT OR IGNORE INTO accounts (name, password, email) VALUES (?1, x'', '')");
        insert.Bind(1, std::string_view(kGuestName));
        if (!insert.Run())
            return std::nullopt;
    }
    else
    {
        // The grant goes with this login, whatever comes of the rest.
        SqliteStatement use(db,
                            "UPDATE accounts SET login_granted = 0 WHERE name = ?1 AND login_granted != 0 "
                            "AND login_granted >= ?2");
        use.Bind(1, name);
        // The grant counts only when it is set and no older than grantSeconds; with now at 1000
        // and 30 seconds, a grant at 970 or later counts. It is reset to 0 here, so each grant
        // opens at most one session.
        use.Bind(2, now - grantSeconds);
        if (!use.Run() || db.Changes() != 1)
            return std::nullopt;
    }
    // The id is read by name in both cases; for the guest it is the row the insert made or found.
    SqliteStatement find(db, "SELECT id FROM accounts WHERE name = ?1");
    find.Bind(1, name);
    if (!find.Step())
        return std::nullopt;
    const int64_t id = find.Integer(0);
    SqliteStatement open(
        db, "INSERT INTO sessions (key, account_id, created, last_used) VALUES (?1, ?2, ?3, ?3)");
    open.BindBlob(1, key);
    open.Bind(2, id);
    open.Bind(3, now);
    // A key already in `sessions` makes the insert fail, since the key is the primary key.
    if (!open.Run() || !transaction.Commit())
        return std::nullopt;
    return U32(id);
}

// Only reads. `last_used` is not refreshed here, and a session past the idle time counts as absent
// even before OpenSession deletes it.
std::optional<uint32_t> ServiceStore::SessionAccount(const std::string& key, int64_t now, int64_t idleSeconds)
{
    auto db = connections_.Borrow();
    if (!db)
        return std::nullopt;
    SqliteStatement select(*db, "SELECT account_id FROM sessions WHERE key = ?1 AND last_used >= ?2");
    select.BindBlob(1, key);
    select.Bind(2, now - idleSeconds);
    if (!select.Step())
        return std::nullopt;
    return U32(select.Integer(0));
}

// Checks and stores, in one write transaction, in this order: the session, the signature, the
// replay, the run, the best entries and the player count. An early return rolls all of it back,
// including the refreshed `last_used` and the recorded signature, and leaves `replayId` unchanged.
ScoreOutcome ServiceStore::AddScore(const NewScore& score, const std::string& sessionKey,
                                    const std::string& signature, int64_t now, int64_t idleSeconds,
                                    uint32_t& replayId)
{
    WriteTransaction transaction(writeLock_, connections_);
    if (!transaction.Open())
        return ScoreOutcome::Failed;
    SqliteDatabase& db = transaction.Db();
    // The session is checked again inside the transaction: it may have ended since the caller looked.
    SqliteStatement session(db, "UPDATE sessions SET last_used = ?3 WHERE key = ?1 AND account_id = ?2 AND "
                                "last_used >= ?4");
    session.BindBlob(1, sessionKey);
    session.Bind(2, int64_t{score.userId});
    session.Bind(3, now);
    session.Bind(4, now - idleSeconds);
    if (!session.Run())
        return ScoreOutcome::Failed;
    // No change means no live session with this key belongs to this player.
    if (db.Changes() != 1)
        return ScoreOutcome::NotLoggedIn;
    SqliteStatement seen(db,
                         "INSERT OR IGNORE INTO session_signatures (session_key, signature) VALUES (?1, ?2)");
    seen.BindBlob(1, sessionKey);
    seen.BindBlob(2, signature);
    if (!seen.Run())
        return ScoreOutcome::Failed;
    // A signature this session has already recorded is refused, so each signature is used once per
    // session.
    if (db.Changes() != 1)
        return ScoreOutcome::SignatureSeen;

    SqliteStatement replay(db, "INSERT INTO replays (user_id, data) VALUES (?1, ?2)");
    replay.Bind(1, int64_t{score.userId});
    replay.BindBlob(2, score.replay);
    if (!replay.Run())
        return ScoreOutcome::Failed;
    const int64_t newReplayId = db.LastInsertId();
    SqliteStatement insert(db,
                           "INSERT INTO scores (level, user_id, character, score1, score2, time, replay_id) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.Bind(1, score.level);
    insert.Bind(2, int64_t{score.userId});
    insert.Bind(3, int64_t{score.character});
    insert.Bind(4, int64_t{score.score1});
    insert.Bind(5, int64_t{score.score2});
    insert.Bind(6, int64_t{score.time});
    insert.Bind(7, newReplayId);
    if (!insert.Run())
        return ScoreOutcome::Failed;
    const int64_t scoreId = db.LastInsertId();

    std::vector<BestMove> moves;
    // The grades board is kept first, so `moves.front()` is the grades move whenever there is one.
    if (!KeepBest(db, kGrades, score, scoreId, moves) || !KeepBest(db, kSpeed, score, scoreId, moves))
        return ScoreOutcome::Failed;
    // A player's first run of the level adds them to its players.
    if (!moves.empty() && !moves.front().old)
    {
        // Only a first run inserts on both boards with no old entry, so the front move lacks `old`
        // exactly then, and each player is counted once.
        SqliteStatement count(db, "INSERT INTO level_players (level, players) VALUES (?1, 1) "
                                  "ON CONFLICT (level) DO UPDATE SET players = players + 1");
        count.Bind(1, score.level);
        if (!count.Run())
            return ScoreOutcome::Failed;
    }
    if (!transaction.Commit())
        return ScoreOutcome::Failed;
    // Still under the write lock: held boards move in the order the runs were stored.
    for (const BestMove& move : moves)
        ranks_.Move(move.board, score.level, move.old, move.now);
    // Set only once the run is committed and the ranks have moved.
    replayId = U32(newReplayId);
    return ScoreOutcome::Stored;
}

std::optional<ServiceScoreLists> ServiceStore::LoadScoreLists(const std::string& level, uint32_t userId,
                                                              uint32_t listSize)
{
    auto db = connections_.Borrow();
    if (!db)
        return std::nullopt;
    // A board's ranks are held from the first rank asked for. They are read under the write lock, so that
    // no run is stored between reading and holding them; runs stored later move them (a rank may count a
    // run that this list's snapshot does not show yet).
    for (const Board board : {kGrades, kSpeed})
    {
        // Own entries and ranks are only loaded for a non-zero userId, so ranks are held only in
        // that case.
        if (userId == 0 || ranks_.Held(board, level))
            continue;
        // The lock is taken per board, and only while that board's ranks are not yet held.
        std::lock_guard guard(writeLock_);
        if (!ranks_.Hold(board, level, [&] { return BoardEntries(*db, board, level); }))
            return std::nullopt;
    }
    // Both boards and the player count are read in one snapshot, so they agree with each other,
    // though the held ranks may already count newer runs.
    Transaction snapshot(db.get(), false);
    ServiceScoreLists lists;
    if (!snapshot.Open() ||
        !LoadBoard(*db, ranks_, kGrades, level, userId, listSize, lists.ss, lists.ssUser, lists.rankSs) ||
        !LoadBoard(*db, ranks_, kSpeed, level, userId, listSize, lists.speed, lists.speedUser,
                   lists.rankSpeed))
        return std::nullopt;
    SqliteStatement count(*db, "SELECT players FROM level_players WHERE level = ?1");
    count.Bind(1, level);
    // A level with no runs has no row and leaves `total` as the lists were constructed.
    if (count.Step())
        lists.total = U32(count.Integer(0));
    if (count.Failed())
        return std::nullopt;
    return lists;
}

// nullopt for an unknown id or a failed read; the join also drops a replay whose account is
// missing.
std::optional<ServiceReplay> ServiceStore::FindReplay(uint32_t id)
{
    auto db = connections_.Borrow();
    if (!db)
        return std::nullopt;
    SqliteStatement select(*db, "SELECT a.name, r.data FROM replays r JOIN accounts a ON a.id = r.user_id "
                                "WHERE r.id = ?1");
    select.Bind(1, int64_t{id});
    if (!select.Step())
        return std::nullopt;
    return ServiceReplay{select.Bytes(0), select.Bytes(1)};
}

// `full` is reset first and set only when the byte total cannot grow; every other failure returns
// nullopt with it false.
std::optional<uint32_t> ServiceStore::AddLevel(const std::string& name, uint32_t type,
                                               const std::string& token, const std::string& data,
                                               uint64_t maxTotalBytes, bool& full)
{
    full = false;
    WriteTransaction transaction(writeLock_, connections_);
    if (!transaction.Open())
        return std::nullopt;
    SqliteDatabase& db = transaction.Db();
    // The total grows only while it stays within `maxTotalBytes`. For example, with 250 MiB stored
    // and a 256 MiB limit, an 8 MiB level would reach 258 MiB, so the update changes no row and
    // the level is refused as full.
    SqliteStatement grow(db, "UPDATE stored_totals SET value = value + ?1 WHERE name = 'level_bytes' AND "
                             "value + ?1 <= ?2");
    grow.Bind(1, static_cast<int64_t>(data.size()));
    grow.Bind(2, static_cast<int64_t>(maxTotalBytes));
    if (!grow.Run())
        return std::nullopt;
    if (db.Changes() != 1)
    {
        full = true;
        return std::nullopt;
    }
    SqliteStatement insert(db, "INSERT INTO levels (name, type, token, data) VALUES (?1, ?2, ?3, ?4)");
    insert.Bind(1, name);
    insert.Bind(2, int64_t{type});
    insert.Bind(3, token);
    insert.BindBlob(4, data);
    // A failed insert rolls back the grown total along with everything else.
    if (!insert.Run())
        return std::nullopt;
    const int64_t id = db.LastInsertId();
    if (!transaction.Commit())
        return std::nullopt;
    return U32(id);
}

namespace
{
// Reads one row per call (id, name, type, data) and gives nullopt at the end of the rows or on a
// failed step.
std::optional<ServiceLevel> ReadLevel(SqliteStatement& statement)
{
    if (!statement.Step())
        return std::nullopt;
    return ServiceLevel{U32(statement.Integer(0)), statement.Bytes(1), U32(statement.Integer(2)),
                        statement.Bytes(3)};
}
} // namespace

std::optional<ServiceLevel> ServiceStore::FindLevel(uint32_t id)
{
    auto db = connections_.Borrow();
    if (!db)
        return std::nullopt;
    SqliteStatement select(*db, "SELECT id, name, type, data FROM levels WHERE id = ?1");
    select.Bind(1, int64_t{id});
    return ReadLevel(select);
}

std::optional<ServiceLevel> ServiceStore::FindLevelByToken(const std::string& token)
{
    auto db = connections_.Borrow();
    if (!db)
        return std::nullopt;
    // The newest level with this token, by id. The empty blob in place of `data` keeps the level's
    // bytes from being read.
    SqliteStatement select(*db, "SELECT id, name, type, x'' FROM levels WHERE token = ?1 ORDER BY id DESC");
    select.Bind(1, token);
    return ReadLevel(select);
}

std::vector<ServiceLevel> ServiceStore::LatestLevels(uint32_t limit)
{
    std::vector<ServiceLevel> levels;
    auto db = connections_.Borrow();
    if (!db)
        return levels;
    // Newest first and without their data. The loop ends at the last row or at a failed step, and
    // no connection gives an empty list.
    SqliteStatement select(*db, "SELECT id, name, type, x'' FROM levels ORDER BY id DESC LIMIT ?1");
    select.Bind(1, int64_t{limit});
    while (auto level = ReadLevel(select))
        levels.push_back(std::move(*level));
    return levels;
}

bool ServiceStore::AddScriptError(const std::string& description, const std::string& callStack,
                                  uint32_t version, int64_t now)
{
    // A single insert under `writeLock_`, without a transaction.
    std::lock_guard guard(writeLock_);
    auto db = connections_.Borrow();
    if (!db)
        return false;
    SqliteStatement insert(*db, "INSERT INTO script_errors (description, callstack, version, received) "
                                "VALUES (?1, ?2, ?3, ?4)");
    insert.Bind(1, description);
    insert.Bind(2, callStack);
    insert.Bind(3, int64_t{version});
    insert.Bind(4, now);
    return insert.Run();
}

uint32_t ServiceStore::ScriptErrorCount()
{
    auto db = connections_.Borrow();
    if (!db)
        return 0;
    SqliteStatement count(*db, "SELECT COUNT(*) FROM script_errors");
    // 0 both when there are no reports and when the count cannot be read.
    return count.Step() ? U32(count.Integer(0)) : 0;
}
