#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// One open SQLite database file, used by one thread at a time. Statements are always prepared; values are
// bound, never pasted into SQL.
class SqliteDatabase
{
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens or creates the file; false with the reason in Error() when it cannot.
    bool Open(const std::string& path);
    // Runs fixed SQL text of our own (schema, pragmas); never text that holds a value.
    bool Execute(const char* sql);
    sqlite3* Handle() const { return db_; }
    std::string Error() const;
    int64_t LastInsertId() const;
    // Rows that the last completed statement changed.
    int Changes() const;

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement, reset and rebound for each use.
class SqliteStatement
{
public:
    SqliteStatement(const SqliteDatabase& database, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool Prepared() const { return statement_ != nullptr; }
    // Makes the statement ready to be bound and run again.
    void Reset();

    // Parameters count from 1, as in the SQL text.
    void Bind(int index, int64_t value);
    void Bind(int index, std::string_view text);
    void BindBlob(int index, std::string_view bytes);

    // True while a row is there; false when done or on an error (then Failed() is true).
    bool Step();
    // Runs a statement that returns no rows; true when it completed.
    bool Run();
    bool Failed() const { return failed_; }

    int64_t Integer(int column) const;
    // Text and blob columns alike, byte for byte.
    std::string Bytes(int column) const;

private:
    sqlite3_stmt* statement_ = nullptr;
    bool failed_ = false;
};
