#include "store/storage.h"

#include <semaphore.h>

#include <algorithm>

#include "store/connection.h"
#include "store/postgres.h"
#include "store/sqlite.h"

namespace lumora::store {

Statement Session::prepare(std::string sql) {
    return Statement(*this, std::move(sql));
}

Value& Statement::slot(int index) {
    if (index < 1) throw StoreError("parameters count from 1");
    if (params_.size() < static_cast<size_t>(index)) params_.resize(static_cast<size_t>(index));
    return params_[static_cast<size_t>(index) - 1];
}

Statement& Statement::bind(int index, std::string_view text) {
    slot(index) = std::string(text);
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    slot(index) = value;
    return *this;
}

Statement& Statement::bindNull(int index) {
    slot(index) = std::monostate{};
    return *this;
}

Statement& Statement::bindOptional(int index, const std::optional<std::string>& text) {
    return text ? bind(index, *text) : bindNull(index);
}

bool Statement::step() {
    if (!cursor_) cursor_ = session_.execute(sql_, params_);
    return cursor_->next();
}

int Statement::run() {
    while (step()) {
    }
    return static_cast<int>(cursor_->changes());
}

void Statement::runLater() {
    session_.executeLater(sql_, params_);
}

std::optional<std::string> Statement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

void ConnectionPool::with(const std::function<void(Connection&)>& fn) {
    std::unique_ptr<Connection> conn;
    {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return !idle_.empty() || openCount_ < max_; });
        if (!idle_.empty()) {
            conn = std::move(idle_.back());
            idle_.pop_back();
        } else {
            ++openCount_;
        }
    }
    // Back to the pool however `fn` ends; a connection that broke is dropped and replaced when needed.
    struct Return {
        ConnectionPool& pool;
        std::unique_ptr<Connection>& conn;
        ~Return() {
            const bool keep = conn && conn->usable();
            std::lock_guard lock(pool.mutex_);
            if (keep)
                pool.idle_.push_back(std::move(conn));
            else
                --pool.openCount_;
            pool.freed_.notify_one();
        }
    } back{*this, conn};
    if (!conn) conn = open_();
    fn(*conn);
}

struct GroupCommit::Item {
    explicit Item(const std::function<bool(Session&)>* f) : fn(f) { sem_init(&wake, 0, 0); }
    ~Item() { sem_destroy(&wake); }
    // A POSIX semaphore sleeps in the kernel at once; std::binary_semaphore first spins and yields, which
    // costs a whole time slice each round on a busy machine. sem_post may be the last touch of a waiter
    // that returns and destroys its item at once, which glibc's semaphores allow.
    void wait() {
        while (sem_wait(&wake) != 0) {
        }
    }
    void post() { sem_post(&wake); }

    const std::function<bool(Session&)>* fn;
    std::exception_ptr error;
    bool changed = false;  // its changes are part of the open transaction
    bool lead = false;     // woken to lead the next batch rather than because it is done
    sem_t wake;
};

GroupCommit::GroupCommit(std::unique_ptr<Connection> first, OpenConnection reopen)
    : conn_(std::move(first)), reopen_(std::move(reopen)) {}

GroupCommit::~GroupCommit() {
    std::unique_lock lock(mutex_);
    stop_ = true;
    idle_.wait(lock, [&] { return !leading_; });
}

void GroupCommit::write(const std::function<bool(Session&)>& fn) {
    Item item(&fn);
    {
        std::lock_guard lock(mutex_);
        if (stop_) throw StoreError("the database is closed");
        queue_.push_back(&item);
        if (!leading_) leading_ = item.lead = true;
    }
    if (!item.lead) {
        // `lead` and `error` are written before the post that ends this wait.
        item.wait();
        if (!item.lead) {
            if (item.error) std::rethrow_exception(item.error);
            return;
        }
    }
    // Leading: this write and all queued with it go into one transaction.
    std::vector<Item*> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    runBatch(batch);
    Item* next = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            leading_ = false;
            idle_.notify_all();
        } else {
            next = queue_.front();
            next->lead = true;
        }
    }
    for (auto* other : batch)
        if (other != &item) other->post();  // it may be gone the moment it wakes
    if (next) next->post();
    if (item.error) std::rethrow_exception(item.error);
}

void GroupCommit::ensureConnection() {
    if (conn_ && conn_->usable()) return;
    conn_.reset();
    conn_ = reopen_();
}

void GroupCommit::runBatch(std::vector<Item*>& batch) {
    std::vector<Item*> todo = batch;
    // First with the statements pipelined where the engine can; a statement that fails there is only seen
    // later, so the batch then runs again unpipelined, where each failure belongs to its own write.
    bool pipelined = true;
    while (!todo.empty()) {
        try {
            ensureConnection();
            conn_->beginBatch(pipelined);
        } catch (...) {
            const auto fault = std::current_exception();
            for (auto* item : todo) item->error = fault;
            return;
        }
        // A write alone in its transaction needs no savepoint: taking it back is rolling back.
        const bool alone = todo.size() == 1;
        bool changes = false;
        bool deferredFailure = false;
        Item* culprit = nullptr;
        for (auto* item : todo) {
            item->error = nullptr;
            item->changed = false;
            bool keep = false;
            try {
                if (!alone) conn_->savepoint();
                keep = (*item->fn)(*conn_);
            } catch (const DeferredFailure&) {
                deferredFailure = true;
                break;
            } catch (...) {
                item->error = std::current_exception();
            }
            if (conn_->inTransaction()) {
                try {
                    if (!alone) {
                        if (item->error || !keep) conn_->rollbackToSavepoint();
                        conn_->releaseSavepoint();
                    }
                    item->changed = keep && !item->error;
                    changes = changes || item->changed;
                    continue;
                } catch (const DeferredFailure&) {
                    deferredFailure = true;
                    break;
                } catch (...) {
                    if (!item->error) item->error = std::current_exception();
                }
            }
            culprit = item;
            break;
        }
        if (deferredFailure) {
            conn_->rollback();
            pipelined = false;
            continue;
        }
        if (culprit) {
            // The database dropped the whole transaction, and with it the writes before this one: the write
            // that broke it fails, the others run again in a fresh transaction.
            conn_->rollback();
            if (!culprit->error)
                culprit->error = std::make_exception_ptr(StoreError("the database dropped the transaction"));
            todo.erase(std::find(todo.begin(), todo.end(), culprit));
            continue;
        }
        if (!changes) {
            conn_->rollback();  // nothing to keep
            return;
        }
        try {
            conn_->commit();
        } catch (const DeferredFailure&) {
            conn_->rollback();
            pipelined = false;
            continue;
        } catch (...) {
            // Nothing of this batch is durable: every write that changed something fails.
            const auto fault = std::current_exception();
            conn_->rollback();
            for (auto* item : todo)
                if (item->changed) item->error = fault;
        }
        return;
    }
}

bool isPostgresAddress(const std::string& target) {
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Storage> openStorage(const std::string& target, const StorageOptions& options,
                                     std::string& error) {
    return isPostgresAddress(target) ? openPostgres(target, options, error)
                                     : openSqlite(target, options, error);
}

}  // namespace lumora::store
