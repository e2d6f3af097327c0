#pragma once

#include "service/sqlite_db.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Connections to one database file, lent to one thread at a time, so that the server's workers read side
// by side (the file is in WAL mode): a worker borrows one for each call, and the pool grows to as many as
// have been in use at once, never more than there are workers.
class SqlitePool
{
public:
    class Lease
    {
    public:
        Lease(SqlitePool* pool, std::unique_ptr<SqliteDatabase> db) : pool_(pool), db_(std::move(db)) {}
        ~Lease()
        {
            if (db_)
                pool_->Return(std::move(db_));
        }
        Lease(Lease&& other) noexcept = default;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;

        explicit operator bool() const { return db_ != nullptr; }
        SqliteDatabase& operator*() const { return *db_; }
        SqliteDatabase* operator->() const { return db_.get(); }
        SqliteDatabase* get() const { return db_.get(); }

    private:
        SqlitePool* pool_;
        std::unique_ptr<SqliteDatabase> db_;
    };

    // Opens the first connection and runs `setup` (fixed SQL: schema, pragmas) on it; false with Error().
    bool Open(const std::string& path, const char* setup);
    std::string Error() const { return error_; }
    // An idle connection, or a new one; empty when a new one cannot be opened.
    Lease Borrow();

private:
    std::unique_ptr<SqliteDatabase> Connect(std::string& error) const;
    void Return(std::unique_ptr<SqliteDatabase> db);

    std::string path_;
    std::string error_;
    std::mutex lock_;
    std::vector<std::unique_ptr<SqliteDatabase>> idle_;
};
