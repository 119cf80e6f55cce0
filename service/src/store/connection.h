#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "store/storage.h"

namespace lumora::store {

enum class Dialect { Sqlite, Postgres };

// A statement of a pipelined batch failed, seen only after later statements were sent: which write it
// belonged to is not known here, so the group commit runs the batch again without the pipeline.
struct DeferredFailure : StoreError {
    using StoreError::StoreError;
};

// One connection as the group commit and the migrations drive it. Engine-specific; nothing outside store/
// sees this.
class Connection : public Session {
  public:
    virtual Dialect dialect() const = 0;
    // BEGIN that already holds the right to write (SQLite: IMMEDIATE).
    virtual void begin() = 0;
    // BEGIN of a group commit's batch. `pipelined`: its statements may be sent without waiting for each
    // answer (PostgreSQL's pipeline mode) until the transaction ends; a failure among them is then thrown as
    // DeferredFailure, at the latest by commit().
    virtual void beginBatch(bool /*pipelined*/) { begin(); }
    virtual void commit() = 0;
    // Never throws: a transaction the engine already dropped needs no rollback.
    virtual void rollback() noexcept = 0;
    virtual void savepoint() = 0;
    virtual void rollbackToSavepoint() = 0;
    virtual void releaseSavepoint() = 0;
    // False once the engine has dropped the open transaction (I/O error, full disk, lost connection).
    virtual bool inTransaction() = 0;
    // False when the connection is beyond use and must be replaced.
    virtual bool usable() = 0;
    // Several statements without parameters (schema changes).
    virtual void script(const char* sql) = 0;

    // Schema version and its lock, for the migrations.
    virtual int readSchemaVersion() = 0;
    virtual void writeSchemaVersion(int version) = 0;
    // Inside a transaction: keeps other instances out of the migrations until it ends.
    virtual void lockSchema() = 0;
};

using OpenConnection = std::function<std::unique_ptr<Connection>()>;  // throws StoreError

// Connections for reads, opened as they are needed, at most `max` at once.
class ConnectionPool {
  public:
    ConnectionPool(OpenConnection open, size_t max) : open_(std::move(open)), max_(max) {}
    void with(const std::function<void(Connection&)>& fn);

  private:
    OpenConnection open_;
    size_t max_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    size_t openCount_ = 0;
};

// The single writer. Every write queued while a commit runs goes into the next transaction, each inside a
// savepoint of its own, and is answered once that transaction is committed. The thread of the first write
// that finds no commit running becomes the leader: it runs the whole batch on the writer's connection and
// wakes exactly the writes it committed, then hands the lead to the first write that queued meanwhile. No
// thread of its own, so a write costs no hand-over to another thread beyond the one wake-up.
class GroupCommit {
  public:
    GroupCommit(std::unique_ptr<Connection> first, OpenConnection reopen);
    ~GroupCommit();
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    void write(const std::function<bool(Session&)>& fn);

  private:
    struct Item;
    void runBatch(std::vector<Item*>& batch);
    void ensureConnection();

    std::unique_ptr<Connection> conn_;  // used by the leader only
    OpenConnection reopen_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<Item*> queue_;
    bool leading_ = false;  // a leader is running a batch or about to
    bool stop_ = false;
};

// Brings the schema up to the newest version, one transaction per step.
bool migrate(Connection& conn, std::string& error);
int newestSchemaVersion();

}  // namespace lumora::store
