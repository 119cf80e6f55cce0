#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::store {

// One prepared statement; reset and unbound when released so it can be reused.
class Statement {
  public:
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, int64_t value);
    Statement& bindNull(int index);
    Statement& bindOptional(int index, const std::optional<std::string>& text);

    // Steps once: true while a row is available. Throws StoreError on failure.
    bool step();
    // Runs to completion and returns the number of changed rows.
    int run();

    int64_t integer(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    bool isNull(int column) const;

  private:
    sqlite3_stmt* stmt_;
};

// Failure inside SQLite (disk full, I/O error). Never caused by client input, which only reaches
// statements through bound parameters.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Database;

// Commits on commit(), rolls back when destroyed without it.
class Transaction {
  public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

  private:
    Database& db_;
    bool done_ = false;
};

// The service's SQLite file: WAL journal, synchronous=FULL, versioned schema. One connection guarded by a
// mutex: every public use goes through lock().
class Database {
  public:
    static std::unique_ptr<Database> open(const std::string& path, std::string& error);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }

    // Prepared once per SQL text and kept for the life of the connection.
    Statement prepare(const std::string& sql);
    void exec(const char* sql);
    int schemaVersion();
    std::string integrityCheck();

  private:
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3* db_;
    std::mutex mutex_;
    std::map<std::string, sqlite3_stmt*, std::less<>> cache_;
};

// Brings the schema up to the newest version, one transaction per step.
bool migrate(Database& db, std::string& error);

}  // namespace lumora::store
