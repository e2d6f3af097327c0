/*
 * Wraps one SQLite connection and its prepared statements. A statement keeps a sticky failed_
 * flag: a failed prepare or bind sets it, Step then returns false without running, and Run reports
 * it, so callers can bind everything and check once. Reset clears the flag for the next use.
 */
#include "service/sqlite_db.h"

#include <sqlite3.h>

SqliteDatabase::~SqliteDatabase()
{
    // sqlite3_close_v2 accepts a null handle, and Open can leave a handle behind even when opening
    // fails; either way it is released here.
    sqlite3_close_v2(db_);
}

bool SqliteDatabase::Open(const std::string& path)
{
    // One thread at a time uses a connection (the service lends them out), so SQLite's own lock per
    // connection would only cost.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return false;
    sqlite3_extended_result_codes(db_, 1);
    // A writer of another process (a second service on the same folder), or a checkpoint, is waited for a
    // little, then the call fails.
    sqlite3_busy_timeout(db_, 5000);
    return true;
}

bool SqliteDatabase::Execute(const char* sql)
{
    return db_ != nullptr && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string SqliteDatabase::Error() const
{
    // The handle is null only when sqlite3_open_v2 could not allocate one, which is why that case
    // reads as out of memory.
    return db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
}

int64_t SqliteDatabase::LastInsertId() const
{
    return sqlite3_last_insert_rowid(db_);
}

int SqliteDatabase::Changes() const
{
    return sqlite3_changes(db_);
}

SqliteStatement::SqliteStatement(const SqliteDatabase& database, const char* sql)
{
    if (database.Handle() == nullptr ||
        sqlite3_prepare_v2(database.Handle(), sql, -1, &statement_, nullptr) != SQLITE_OK)
    {
        // sqlite3_finalize accepts the null that a failed prepare leaves; with failed_ set, every
        // later Step returns false.
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        failed_ = true;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(statement_);
}

void SqliteStatement::Reset()
{
    if (statement_ == nullptr)
        return;
    sqlite3_reset(statement_);
    // sqlite3_reset alone keeps the old bindings; clearing them makes a parameter left unbound
    // NULL rather than the previous call's value.
    sqlite3_clear_bindings(statement_);
    failed_ = false;
}

void SqliteStatement::Bind(int index, int64_t value)
{
    if (statement_ != nullptr && sqlite3_bind_int64(statement_, index, value) != SQLITE_OK)
        failed_ = true;
}

void SqliteStatement::Bind(int index, std::string_view text)
{
    if (statement_ != nullptr && sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                                     SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        failed_ = true;
}

void SqliteStatement::BindBlob(int index, std::string_view bytes)
{
    // A zero-length blob still binds as a blob, not as NULL.
    if (statement_ != nullptr && sqlite3_bind_blob64(statement_, index, bytes.empty() ? "" : bytes.data(),
                                                     bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        failed_ = true;
}

bool SqliteStatement::Step()
{
    if (statement_ == nullptr || failed_)
        return false;
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE)
        failed_ = true;
    return false;
}

bool SqliteStatement::Run()
{
    while (Step())
    {
    }
    return !failed_;
}

int64_t SqliteStatement::Integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::Bytes(int column) const
{
    // The blob pointer is fetched before the byte count, the order SQLite asks for so that the
    // count describes the same form of the value; NULL and zero-length values both come back as an
    // empty string.
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    if (data == nullptr || size <= 0)
        return {};
    return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}
