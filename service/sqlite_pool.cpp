#include "service/sqlite_pool.h"

namespace
{
// Set on every connection: these do not live in the file. In WAL mode, NORMAL syncs the file at
// checkpoints instead of at every commit: a committed write survives the process being killed (it is in
// the log the system holds), and only a power cut can take the last commits back, never the file's
// soundness.
constexpr const char* kConnectionSetup = "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;";
} // namespace

bool SqlitePool::Open(const std::string& path, const char* setup)
{
    path_ = path;
    auto db = Connect(error_);
    if (!db)
        return false;
    if (!db->Execute(setup))
    {
        error_ = db->Error();
        return false;
    }
    Return(std::move(db));
    return true;
}

std::unique_ptr<SqliteDatabase> SqlitePool::Connect(std::string& error) const
{
    auto db = std::make_unique<SqliteDatabase>();
    if (!db->Open(path_) || !db->Execute(kConnectionSetup))
    {
        error = db->Error();
        return nullptr;
    }
    return db;
}

SqlitePool::Lease SqlitePool::Borrow()
{
    {
        std::lock_guard guard(lock_);
        if (!idle_.empty())
        {
            auto db = std::move(idle_.back());
            idle_.pop_back();
            return Lease(this, std::move(db));
        }
    }
    std::string ignored;
    return Lease(this, Connect(ignored));
}

void SqlitePool::Return(std::unique_ptr<SqliteDatabase> db)
{
    std::lock_guard guard(lock_);
    idle_.push_back(std::move(db));
}
