/*
 * Runs the storage interface on a SQLite file through the sqlite3 C API. openSqlite opens the
 * writer connection, migrates the schema on it and hands it to SqliteStorage, which sends writes
 * through a GroupCommit and lends reads a connection from a pool. SQL goes through
 * SqliteConnection::execute, which keeps compiled statements by their text and returns a
 * SqliteCursor that steps one and gives it back when destroyed. A cursor must therefore end before
 * its connection does.
 */
#include "store/sqlite.h"

#include <sqlite3.h>

#include <filesystem>
#include <iostream>
#include <map>

#include "store/connection.h"
#include "store/memory_state.h"

namespace lumora::store {

namespace {
// Reads the connection's latest error, so it must run before another call on `db` replaces it.
// Extended codes hold the primary code in their low byte: a unique violation is 2067, and 2067 &
// 0xff is 19, SQLITE_CONSTRAINT.
[[noreturn]] void fail(sqlite3* db, int rc, const std::string& what) {
    std::string text = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if ((rc & 0xff) == SQLITE_CONSTRAINT) throw ConstraintError(text);
    throw StoreError(text);
}

// A prepared statement kept for the life of its connection, and whether a cursor is reading it now.
struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
};

class SqliteCursor final : public Cursor {
  public:
    // `cached` is null for a statement of its own, finalised at the end.
    SqliteCursor(sqlite3_stmt* stmt, Cached* cached) : stmt_(stmt), cached_(cached) {}
    // Resetting ends the read and makes the cached statement ready to run again. A reset keeps the
    // bound values, so without the clearing a later run that binds fewer parameters would see old
    // ones instead of NULL.
    ~SqliteCursor() override {
        if (cached_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
            cached_->busy = false;
        } else {
            sqlite3_finalize(stmt_);
        }
    }
    bool next() override {
        if (done_) return false;
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        // Set before a failure is thrown as well: stepping a finished statement again would
        // restart it and repeat its changes.
        done_ = true;
        if (rc != SQLITE_DONE) fail(sqlite3_db_handle(stmt_), rc, "step");
        // The count belongs to the connection and is read before another statement can change it.
        // A statement that is no INSERT, UPDATE or DELETE leaves the previous count standing.
        changes_ = sqlite3_changes64(sqlite3_db_handle(stmt_));
        return false;
    }
    int64_t integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const override {
        // The text is fetched before its length, because the fetch may convert the value and so
        // change the byte count. NULL comes back as an empty string; isNull tells the two apart.
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        if (!p) return {};
        return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    bool isNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    int64_t changes() const override { return changes_; }

  private:
    sqlite3_stmt* stmt_;
    Cached* cached_;
    bool done_ = false;
    int64_t changes_ = 0;
};

class SqliteConnection final : public Connection {
  public:
    // NOMUTEX leaves out SQLite's own locking, so a connection may serve just one thread at a
    // time; the pool and the group commit lend it out that way.
    static std::unique_ptr<SqliteConnection> open(const std::string& path, bool reader) {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // Owned before `rc` is checked, since a failed open usually still returns a handle that
        // has to be closed.
        std::unique_ptr<SqliteConnection> conn(new SqliteConnection(raw));
        if (rc != SQLITE_OK)
            throw StoreError("cannot open database " + path + ": " +
                             (raw ? sqlite3_errmsg(raw) : "out of memory"));
        sqlite3_busy_timeout(raw, 5000);
        if (reader) {
            conn->script("PRAGMA query_only=1");
        } else {
            conn->script("PRAGMA journal_mode=WAL");
            conn->script("PRAGMA synchronous=FULL");
        }
        // Foreign keys are a setting of the connection, not of the file, and cannot be switched
        // inside a transaction.
        conn->script("PRAGMA foreign_keys=ON");
        return conn;
    }
    ~SqliteConnection() override {
        // Statements go first: sqlite3_close refuses to close a connection that still has some.
        for (auto& [sql, c] : cache_) sqlite3_finalize(c.stmt);
        if (db_) sqlite3_close(db_);
    }

    std::unique_ptr<Cursor> execute(const std::string& sql, const std::vector<Value>& params) override {
        auto it = cache_.find(sql);
        if (it == cache_.end())
            it = cache_.emplace(sql, Cached{compile(sql, SQLITE_PREPARE_PERSISTENT)}).first;
        // Map nodes do not move, so this pointer holds while nested statements add entries.
        // Entries stay until the connection closes.
        Cached* cached = &it->second;
        sqlite3_stmt* stmt = cached->stmt;
        if (cached->busy) {
            // The same text is still being read further up: this run gets a statement of its own.
            stmt = compile(sql, 0);
            cached = nullptr;
        } else {
            cached->busy = true;
        }
        // Created before binding, so that a failed bind still clears `busy` or finalises the
        // statement through the cursor's destructor. Nothing runs until the first next().
        auto cursor = std::make_unique<SqliteCursor>(stmt, cached);
        for (size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            int rc = SQLITE_OK;
            if (auto* n = std::get_if<int64_t>(&params[i]))
                rc = sqlite3_bind_int64(stmt, index, *n);
            else if (auto* s = std::get_if<std::string>(&params[i]))
                rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            else
                rc = sqlite3_bind_null(stmt, index);
            if (rc != SQLITE_OK) fail(db_, rc, "bind");
        }
        return cursor;
    }

    Dialect dialect() const override { return Dialect::Sqlite; }
    // Takes the write lock at the start, so waiting for another writer happens here and not
    // halfway through a batch.
    void begin() override { run("BEGIN IMMEDIATE"); }
    void commit() override { run("COMMIT"); }
    // After some errors SQLite has already rolled back by itself; autocommit is then on again and
    // there is nothing left to undo.
    void rollback() noexcept override {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void savepoint() override { run("SAVEPOINT w"); }
    // Leaves the savepoint itself open, so releaseSavepoint must still follow.
    void rollbackToSavepoint() override { run("ROLLBACK TO w"); }
    void releaseSavepoint() override { run("RELEASE w"); }
    bool inTransaction() override { return !sqlite3_get_autocommit(db_); }
    bool usable() override { return true; }
    void script(const char* sql) override {
        char* msg = nullptr;
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
        if (rc != SQLITE_OK) {
            std::string text = msg ? msg : sqlite3_errstr(rc);
            sqlite3_free(msg);
            if ((rc & 0xff) == SQLITE_CONSTRAINT) throw ConstraintError(text);
            throw StoreError(text);
        }
    }
    int readSchemaVersion() override {
        auto st = prepare("PRAGMA user_version");
        return st.step() ? static_cast<int>(st.integer(0)) : 0;
    }
    void writeSchemaVersion(int version) override {
        script(("PRAGMA user_version=" + std::to_string(version)).c_str());
    }
    void lockSchema() override {}  // BEGIN IMMEDIATE already keeps every other writer out

    std::string journalMode() {
        auto st = prepare("PRAGMA journal_mode");
        return st.step() ? st.text(0) : "";
    }

  private:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    sqlite3_stmt* compile(const std::string& sql, unsigned flags) {
        sqlite3_stmt* stmt = nullptr;
        // Only the first statement in `sql` is compiled; text with several belongs in script().
        int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), flags, &stmt, nullptr);
        if (rc != SQLITE_OK) fail(db_, rc, "prepare");
        return stmt;
    }
    // Transaction control: prepared once, as it runs for every write of a batch.
    void run(const char* sql) {
        Statement st(*this, sql);
        st.run();
    }

    sqlite3* db_;
    std::map<std::string, Cached, std::less<>> cache_;
};

class SqliteStorage final : public Storage {
  public:
    // The lambdas copy `path` because they outlive this call. A readConnections of 0 or less
    // becomes 1, as a pool without room would keep readers waiting forever.
    SqliteStorage(const std::string& path, const StorageOptions& options, std::unique_ptr<Connection> writer)
        : readers_([path] { return SqliteConnection::open(path, true); },
                   static_cast<size_t>(std::max(1, options.readConnections))),
          commits_(std::move(writer), [path] { return SqliteConnection::open(path, false); }) {}

    // No transaction spans `fn`: two statements in it may see different commits.
    void read(const std::function<void(Session&)>& fn) override {
        readers_.with([&](Connection& c) { fn(c); });
    }
    void write(const std::function<bool(Session&)>& fn) override { commits_.write(fn); }
    SharedState& shared() override { return shared_; }
    int schemaVersion() override {
        int version = 0;
        readers_.with([&](Connection& c) { version = c.readSchemaVersion(); });
        return version;
    }
    std::string integrityCheck() override {
        std::string out;
        readers_.with([&](Connection& c) {
            auto st = c.prepare("PRAGMA integrity_check");
            while (st.step()) out += st.text(0);
        });
        return out;
    }

  private:
    ConnectionPool readers_;
    GroupCommit commits_;
    MemorySharedState shared_;
};
}  // namespace

std::unique_ptr<Storage> openSqlite(const std::string& path, const StorageOptions& options,
                                    std::string& error) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // A failure here is not reported by itself; opening the file then fails and gives the error.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    try {
        auto writer = SqliteConnection::open(path, false);
        // The mode is reported back; a file system without shared memory keeps a rollback journal.
        if (auto mode = writer->journalMode(); mode != "wal")
            std::cerr << "warning: journal mode of " << path << " is " << mode << "\n";
        // Migrated before any reader opens, so readers find the current schema.
        if (!migrate(*writer, error)) return nullptr;
        return std::make_unique<SqliteStorage>(path, options, std::move(writer));
    } catch (const StoreError& e) {
        error = e.what();
        return nullptr;
    }
}

}  // namespace lumora::store
