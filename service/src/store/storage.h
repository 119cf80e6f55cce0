#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumora::store {

// A failure inside the database (disk full, I/O error, lost connection). Never caused by client input, which
// only reaches statements through bound parameters.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A unique key refused a change, e.g. two requests took the same user name at the same moment.
struct ConstraintError : StoreError {
    using StoreError::StoreError;
};

using Value = std::variant<std::monostate, int64_t, std::string>;

// The rows of one statement as the database hands them out.
class Cursor {
  public:
    virtual ~Cursor() = default;
    virtual bool next() = 0;
    virtual int64_t integer(int column) const = 0;
    virtual std::string text(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    // Rows changed by an INSERT, UPDATE or DELETE once it has run.
    virtual int64_t changes() const = 0;
};

class Statement;

// One connection to the database. Statements are written with ? for their parameters, in the SQL that every
// supported database understands alike.
class Session {
  public:
    virtual ~Session() = default;
    virtual std::unique_ptr<Cursor> execute(const std::string& sql, const std::vector<Value>& params) = 0;
    // Sends a statement whose result nobody reads, without waiting for it where the engine allows (inside a
    // group commit on PostgreSQL). A failure still fails the write that sent it.
    virtual void executeLater(const std::string& sql, const std::vector<Value>& params) {
        auto rows = execute(sql, params);
        while (rows->next()) {
        }
    }
    Statement prepare(std::string sql);
};

// A statement with its parameters; runs on the first step().
class Statement {
  public:
    Statement(Session& session, std::string sql) : session_(session), sql_(std::move(sql)) {}
    Statement(Statement&&) = default;

    // Parameters count from 1.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, int64_t value);
    Statement& bindNull(int index);
    Statement& bindOptional(int index, const std::optional<std::string>& text);

    // Steps once: true while a row is available. Throws StoreError on failure.
    bool step();
    // Runs to completion and returns the number of changed rows.
    int run();
    // Runs it without waiting for the database's answer, for a write whose changed-row count does not
    // matter: inside a storage write on PostgreSQL it travels with the next statement that is waited for.
    void runLater();

    int64_t integer(int column) const { return cursor_->integer(column); }
    std::string text(int column) const { return cursor_->text(column); }
    std::optional<std::string> optionalText(int column) const;
    bool isNull(int column) const { return cursor_->isNull(column); }

  private:
    Value& slot(int index);
    Session& session_;
    std::string sql_;
    std::vector<Value> params_;
    std::unique_ptr<Cursor> cursor_;
};

// Short-lived state that every instance of the service must agree on: rate-limit budgets and one-time codes
// (picture codes, sign-in codes). Lost on a crash by design; nothing here is worth an fsync.
class SharedState {
  public:
    virtual ~SharedState() = default;
    // Token bucket `bucket`/`key` holding `burst` tokens, refilled evenly over `windowMs`: true when the call
    // may go ahead (and takes a token).
    virtual bool takeToken(const std::string& bucket, const std::string& key, double burst, int64_t windowMs,
                           int64_t nowMs) = 0;
    // Keeps `value` under the random `token` until `expiresAt`.
    virtual void putCode(const std::string& kind, const std::string& token, const std::string& value,
                         int64_t expiresAt, int64_t nowMs) = 0;
    // The value of a live code of `kind`, which is gone afterwards; nullopt when unknown, of another kind
    // (then it stays) or expired.
    virtual std::optional<std::string> takeCode(const std::string& kind, const std::string& token,
                                                int64_t nowMs) = 0;
    // Forgets expired codes and full buckets.
    virtual void prune(int64_t nowMs) = 0;
};

struct StorageOptions {
    // Connections that serve reads at the same time (the writer has one of its own).
    int readConnections = 16;
};

// The service's database, whichever engine holds it. Reads run side by side on connections of their own;
// writes are group-committed: every write queued while the last commit ran goes into the next transaction,
// each inside a savepoint of its own, and is acknowledged only once that transaction is durable.
class Storage {
  public:
    virtual ~Storage() = default;

    // Runs `fn` on a connection that sees every acknowledged write. No writes.
    virtual void read(const std::function<void(Session&)>& fn) = 0;
    // Runs `fn` in the next group commit and returns once the commit that holds its changes is durable.
    // `fn` returns false to take back its own changes. An exception from `fn` takes them back too and is
    // thrown here; so is a failed commit. The other writes of the batch are unaffected by either.
    // `fn` may run more than once (the database can drop a whole transaction) and on another request's
    // thread: it must only touch the database and its own results, and never write() itself.
    virtual void write(const std::function<bool(Session&)>& fn) = 0;
    virtual SharedState& shared() = 0;

    virtual int schemaVersion() = 0;
    // "ok" when the database finds nothing wrong.
    virtual std::string integrityCheck() = 0;
};

// True when `target` is a PostgreSQL address (postgresql://… or postgres://…) rather than a file name.
bool isPostgresAddress(const std::string& target);

// Opens the SQLite file or the PostgreSQL database that `target` names and brings its schema up to date.
std::unique_ptr<Storage> openStorage(const std::string& target, const StorageOptions& options,
                                     std::string& error);

}  // namespace lumora::store
