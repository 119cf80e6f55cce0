/*
 * Wraps one SQLite connection, its reusable statements and its transactions. Database::open
 * configures the connection; prepare() hands out a short-lived Statement over a handle that stays
 * in cache_, while exec() runs SQL text that needs no parameters or rows. A Statement is bound,
 * stepped and read, and its destructor makes the handle ready for the next prepare() of the same
 * text. SQLite errors travel as StoreError, except that open() turns them into an error string and
 * a null result.
 */
#include "store/database.h"

#include <filesystem>

namespace lumora::store {

namespace {
[[noreturn]] void fail(sqlite3* db, const char* what) {
    throw StoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}
}  // namespace

// The handle belongs to Database's cache, so it is reset here, not finalized. Without the reset, a
// query left halfway would keep its read transaction open.
Statement::~Statement() {
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may point at a temporary that is
    // gone before step().
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        fail(sqlite3_db_handle(stmt_), "bind");
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(sqlite3_db_handle(stmt_), "bind");
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(sqlite3_db_handle(stmt_), "bind");
    return *this;
}

Statement& Statement::bindOptional(int index, const std::optional<std::string>& text) {
    return text ? bind(index, *text) : bindNull(index);
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(sqlite3_db_handle(stmt_), "step");
}

int Statement::run() {
    while (step()) {
    }
    return sqlite3_changes(sqlite3_db_handle(stmt_));
}

int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string Statement::text(int column) const {
    // Fetch the text before its byte count: this call may convert the value, and the count must
    // describe the converted form. SQL NULL yields a null pointer, returned as an empty string.
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!p) return {};
    return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Transaction::Transaction(Database& db) : db_(db) {
    // Takes the write lock at the start, so waiting for another writer happens here and not
    // halfway through the work.
    db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (const StoreError&) {
            // the connection rolls back on its own when a statement failed hard
        }
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    // Reached only when COMMIT succeeded; if it throws, done_ stays false and the destructor tries
    // a rollback.
    done_ = true;
}

std::unique_ptr<Database> Database::open(const std::string& path, std::string& error) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Wrapped before rc is checked, because SQLite can return a handle even when opening fails,
    // and that handle still has to be closed.
    std::unique_ptr<Database> db(new Database(raw));
    if (rc != SQLITE_OK) {
        error = "cannot open database " + path + ": " + (raw ? sqlite3_errmsg(raw) : "out of memory");
        return nullptr;
    }
    try {
        sqlite3_busy_timeout(raw, 5000);
        db->exec("PRAGMA journal_mode=WAL");
        db->exec("PRAGMA synchronous=FULL");
        db->exec("PRAGMA foreign_keys=ON");
        // The mode is reported back; a file system without shared memory keeps a rollback journal.
        auto st = db->prepare("PRAGMA journal_mode");
        // Only a warning: error is filled but the database is still returned, so callers must
        // judge success by the pointer.
        if (st.step() && st.text(0) != "wal") error = "warning: journal mode is " + st.text(0);
    } catch (const StoreError& e) {
        error = e.what();
        return nullptr;
    }
    return db;
}

Database::~Database() {
    // Finalize first: sqlite3_close refuses to close a connection that still has prepared
    // statements.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    if (db_) sqlite3_close(db_);
}

// Two live Statements with the same SQL share one handle, so releasing either resets the other.
// Let one go before preparing that text again.
Statement Database::prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail(db_, "prepare");
        it = cache_.emplace(sql, stmt).first;
    }
    return Statement(it->second);
}

void Database::exec(const char* sql) {
    char* msg = nullptr;
    // Runs every statement in the text in turn and stops at the first failure, which lets a
    // migration step hold several.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        std::string text = msg ? msg : "unknown error";
        sqlite3_free(msg);
        throw StoreError(text);
    }
}

int Database::schemaVersion() {
    auto st = prepare("PRAGMA user_version");
    return st.step() ? static_cast<int>(st.integer(0)) : 0;
}

std::string Database::integrityCheck() {
    auto st = prepare("PRAGMA integrity_check");
    std::string out;
    while (st.step()) out += st.text(0);
    return out;
}

}  // namespace lumora::store
