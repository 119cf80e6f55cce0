#include "store/postgres.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <unordered_map>

#include "store/connection.h"

namespace lumora::store {

namespace {
constexpr unsigned kInt8Oid = 20;
// Any fixed number: the advisory lock that lets one instance at a time change the schema.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7243118309)";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

[[noreturn]] void fail(PGconn* conn, const PGresult* res, const std::string& what) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    std::string text = what + ": " + (res ? PQresultErrorMessage(res) : PQerrorMessage(conn));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (state && std::string_view(state) == "23505") throw ConstraintError(text);
    throw StoreError(text);
}

// Statements are written with ?; PostgreSQL numbers its parameters. Text that already uses $n is left as
// it is, as is anything inside quotes.
std::string numberParameters(const std::string& sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            out += '$' + std::to_string(++n);
            continue;
        }
        out += c;
    }
    return out;
}

class PgCursor final : public Cursor {
  public:
    explicit PgCursor(Result res) : res_(std::move(res)), rows_(PQntuples(res_.get())) {
        const char* tuples = PQcmdTuples(res_.get());
        changes_ = tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
    }
    bool next() override { return ++row_ < rows_; }
    int64_t integer(int column) const override {
        return std::strtoll(PQgetvalue(res_.get(), row_, column), nullptr, 10);
    }
    std::string text(int column) const override {
        return std::string(PQgetvalue(res_.get(), row_, column),
                           static_cast<size_t>(PQgetlength(res_.get(), row_, column)));
    }
    bool isNull(int column) const override { return PQgetisnull(res_.get(), row_, column) != 0; }
    int64_t changes() const override { return changes_; }

  private:
    Result res_;
    int rows_;
    int row_ = -1;
    int64_t changes_ = 0;
};

class PgConnection final : public Connection {
  public:
    static std::unique_ptr<PgConnection> open(const std::string& address) {
        // The address may carry a password: it is handed to libpq and never printed.
        const char* keys[] = {"dbname", "fallback_application_name", "client_encoding", nullptr};
        const char* values[] = {address.c_str(), "lumora-service", "UTF8", nullptr};
        PGconn* raw = PQconnectdbParams(keys, values, 1);
        std::unique_ptr<PgConnection> conn(new PgConnection(raw));
        if (!raw || PQstatus(raw) != CONNECTION_OK) {
            std::string text = raw ? PQerrorMessage(raw) : "out of memory";
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
            throw StoreError("cannot connect to PostgreSQL: " + text);
        }
        return conn;
    }
    ~PgConnection() override {
        if (conn_) PQfinish(conn_);
    }

    std::unique_ptr<Cursor> execute(const std::string& sql, const std::vector<Value>& params) override {
        if (piped_) {
            // Sent behind whatever waits in the pipeline, and answered in one round trip with all of it.
            auto into = std::make_shared<Result>(nullptr, &PQclear);
            sendPrepared(sql, params, into);
            drain();
            return std::make_unique<PgCursor>(std::move(*into));
        }
        const std::string& name = preparedName(sql, params);
        Params bound(params);
        Result res(PQexecPrepared(conn_, name.c_str(), bound.count(), bound.values(), nullptr, nullptr, 0),
                   &PQclear);
        const auto status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(conn_, res.get(), "statement");
        return std::make_unique<PgCursor>(std::move(res));
    }

    void executeLater(const std::string& sql, const std::vector<Value>& params) override {
        if (!piped_) return (void)execute(sql, params);
        sendPrepared(sql, params, nullptr);
    }

    Dialect dialect() const override { return Dialect::Postgres; }
    void begin() override {
        releasePending_ = false;
        simple("BEGIN");
    }
    // A pipelined batch: BEGIN, the savepoints and the writes nobody waits for travel with the next statement
    // whose answer is needed, so a write that reads once costs one round trip, and the COMMIT one more.
    void beginBatch(bool pipelined) override {
        if (!pipelined) return begin();
        releasePending_ = false;
        if (PQenterPipelineMode(conn_) != 1) fail(conn_, nullptr, "pipeline");
        piped_ = true;
        sendSimple("BEGIN");
    }
    void commit() override {
        releasePending_ = false;  // COMMIT releases every savepoint
        std::string tag;
        if (piped_) {
            auto into = std::make_shared<Result>(nullptr, &PQclear);
            sendSimple("COMMIT", into);
            try {
                sync();
            } catch (const DeferredFailure& e) {
                // Only a COMMIT the server skipped (an earlier statement failed) leaves the batch free to
                // run again; one that failed, or whose answer was lost, may have committed.
                if (*into && PQresultStatus(into->get()) == PGRES_PIPELINE_ABORTED) throw;
                throw StoreError(e.what());
            }
            leavePipeline();
            tag = PQcmdStatus(into->get());
        } else {
            tag = simple("COMMIT");
        }
        // COMMIT of a transaction that went wrong answers ROLLBACK without an error: that is a failure here.
        if (tag != "COMMIT") throw StoreError("the transaction was rolled back");
    }
    void rollback() noexcept override {
        releasePending_ = false;
        if (piped_) {
            try {
                sync();
            } catch (...) {
                // Its failure is why we roll back.
            }
            pending_.clear();
            if (conn_) PQexitPipelineMode(conn_);
            piped_ = false;
        }
        if (conn_ && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE)
            PQclear(PQexec(conn_, "ROLLBACK"));
    }
    // The release of one write's savepoint travels with the next write's savepoint: one round trip less
    // per write. Should that fail, whether the release took effect is unknown, so the whole transaction goes
    // and the group commit runs its other writes again.
    void savepoint() override {
        if (piped_) {
            if (releasePending_) sendSimple("RELEASE SAVEPOINT w");
            releasePending_ = false;
            return sendSimple("SAVEPOINT w");
        }
        if (!releasePending_) return (void)simple("SAVEPOINT w");
        releasePending_ = false;
        try {
            simple("RELEASE SAVEPOINT w; SAVEPOINT w");
        } catch (...) {
            rollback();
            throw;
        }
    }
    void rollbackToSavepoint() override {
        if (piped_) return sendSimple("ROLLBACK TO SAVEPOINT w");
        simple("ROLLBACK TO SAVEPOINT w");
    }
    void releaseSavepoint() override { releasePending_ = true; }
    bool inTransaction() override {
        // In the pipeline every failure is thrown as DeferredFailure; until then the transaction stands.
        if (piped_) return PQstatus(conn_) == CONNECTION_OK;
        const auto state = PQtransactionStatus(conn_);
        return state == PQTRANS_INTRANS || state == PQTRANS_INERROR;
    }
    bool usable() override { return PQstatus(conn_) == CONNECTION_OK; }
    void script(const char* sql) override { simple(sql); }

    int readSchemaVersion() override {
        simple("CREATE TABLE IF NOT EXISTS lumora_schema(version INTEGER NOT NULL)");
        auto st = prepare("SELECT version FROM lumora_schema");
        if (st.step()) return static_cast<int>(st.integer(0));
        simple("INSERT INTO lumora_schema(version) VALUES(0)");
        return 0;
    }
    void writeSchemaVersion(int version) override {
        prepare("UPDATE lumora_schema SET version=?").bind(1, int64_t{version}).run();
    }
    void lockSchema() override { simple(kSchemaLock); }

  private:
    explicit PgConnection(PGconn* conn) : conn_(conn) {}
    // A statement without parameters through the simple protocol; its command tag.
    std::string simple(const char* sql) {
        Result res(PQexec(conn_, sql), &PQclear);
        const auto status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(conn_, res.get(), "statement");
        return PQcmdStatus(res.get());
    }

    // The parameters as libpq takes them: whole numbers as decimal text, nulls as null pointers.
    class Params {
      public:
        explicit Params(const std::vector<Value>& params) {
            numbers_.reserve(params.size());
            for (auto& p : params) {
                if (auto* n = std::get_if<int64_t>(&p)) {
                    numbers_.push_back(std::to_string(*n));
                    values_.push_back(nullptr);  // filled below, once `numbers_` stops moving
                } else if (auto* t = std::get_if<std::string>(&p)) {
                    if (t->find('\0') != std::string::npos) throw StoreError("text with a NUL byte");
                    values_.push_back(t->c_str());
                } else {
                    values_.push_back(nullptr);
                }
            }
            for (size_t i = 0, k = 0; i < params.size(); ++i)
                if (std::holds_alternative<int64_t>(params[i])) values_[i] = numbers_[k++].c_str();
        }
        int count() const { return static_cast<int>(values_.size()); }
        const char* const* values() const { return values_.data(); }

      private:
        std::vector<std::string> numbers_;
        std::vector<const char*> values_;
    };

    static std::vector<unsigned> parameterTypes(const std::vector<Value>& params) {
        // Whole numbers go as bigint; text and nulls take the type their place in the statement asks for.
        std::vector<unsigned> types;
        for (auto& p : params) types.push_back(std::holds_alternative<int64_t>(p) ? kInt8Oid : 0);
        return types;
    }

    // The name of the statement prepared for `sql`, preparing it now when needed (outside the pipeline).
    const std::string& preparedName(const std::string& sql, const std::vector<Value>& params) {
        auto it = prepared_.find(sql);
        if (it != prepared_.end()) return it->second;
        std::string name = "s" + std::to_string(nextName_++);
        const auto types = parameterTypes(params);
        Result res(PQprepare(conn_, name.c_str(), numberParameters(sql).c_str(),
                             static_cast<int>(params.size()), types.data()),
                   &PQclear);
        if (!res || PQresultStatus(res.get()) != PGRES_COMMAND_OK) fail(conn_, res.get(), "prepare");
        return prepared_.emplace(sql, std::move(name)).first->second;
    }

    // ---- The pipeline: statements sent now, their answers read in order when one of them is needed. ----
    struct Pending {
        std::shared_ptr<Result> into;  // where its answer goes; null: nobody reads it
        std::string preparing;         // the SQL it prepares, for a statement being prepared
        bool sync = false;
    };

    void sendSimple(const char* sql, std::shared_ptr<Result> into = nullptr) {
        if (PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 1)
            throw DeferredFailure(std::string("cannot send: ") + PQerrorMessage(conn_));
        pending_.push_back({std::move(into), {}, false});
    }

    void sendPrepared(const std::string& sql, const std::vector<Value>& params,
                      std::shared_ptr<Result> into) {
        auto it = prepared_.find(sql);
        if (it == prepared_.end()) {
            std::string name = "s" + std::to_string(nextName_++);
            const auto types = parameterTypes(params);
            if (PQsendPrepare(conn_, name.c_str(), numberParameters(sql).c_str(),
                              static_cast<int>(params.size()), types.data()) != 1)
                throw DeferredFailure(std::string("cannot send: ") + PQerrorMessage(conn_));
            pending_.push_back({nullptr, sql, false});
            // Known from now on; forgotten again should its preparation fail.
            it = prepared_.emplace(sql, std::move(name)).first;
        }
        Params bound(params);
        if (PQsendQueryPrepared(conn_, it->second.c_str(), bound.count(), bound.values(), nullptr, nullptr,
                                0) != 1)
            throw DeferredFailure(std::string("cannot send: ") + PQerrorMessage(conn_));
        pending_.push_back({std::move(into), {}, false});
    }

    // Reads every answer sent for so far. The first failure among them (and the statements the server
    // then skipped) is thrown as DeferredFailure once the pipeline is usable again.
    void drain() {
        if (pending_.empty()) return;
        if (!pending_.back().sync && PQsendFlushRequest(conn_) != 1)
            throw DeferredFailure(std::string("cannot send: ") + PQerrorMessage(conn_));
        if (PQflush(conn_) != 0) throw DeferredFailure(std::string("cannot send: ") + PQerrorMessage(conn_));
        std::string failure;
        bool synced = false;
        while (!pending_.empty()) {
            Pending p = std::move(pending_.front());
            pending_.pop_front();
            Result res(PQgetResult(conn_), &PQclear);
            if (!res) throw DeferredFailure(std::string("lost the connection: ") + PQerrorMessage(conn_));
            const auto status = PQresultStatus(res.get());
            if (p.sync) {
                synced = true;
                continue;
            }
            // Every statement's answer ends with a null result.
            while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
            const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
            if (!ok && !p.preparing.empty()) prepared_.erase(p.preparing);
            if (!ok && failure.empty())
                failure = status == PGRES_PIPELINE_ABORTED ? "skipped after an earlier failure"
                                                           : PQresultErrorMessage(res.get());
            if (p.into) *p.into = std::move(res);
        }
        if (failure.empty()) return;
        // The server skips everything up to the next sync; past it, ROLLBACK can run.
        if (!synced) sync();
        throw DeferredFailure("pipelined statement failed: " + failure);
    }

    // Ends the pipeline's current stretch and reads every answer up to that point.
    void sync() {
        if (PQpipelineSync(conn_) != 1)
            throw DeferredFailure(std::string("cannot send: ") + PQerrorMessage(conn_));
        pending_.push_back({nullptr, {}, true});
        drain();
    }

    // Never fails once every answer was read; should it all the same, the next statement says so.
    void leavePipeline() {
        piped_ = false;
        PQexitPipelineMode(conn_);
    }

    PGconn* conn_;
    std::unordered_map<std::string, std::string> prepared_;  // SQL text → prepared statement name
    int nextName_ = 0;
    bool releasePending_ = false;
    bool piped_ = false;
    std::deque<Pending> pending_;
};

// Budgets and codes in UNLOGGED tables: every instance sees them, and no commit waits for a disk flush.
class PgSharedState final : public SharedState {
  public:
    explicit PgSharedState(ConnectionPool& pool) : pool_(pool) {}

    bool takeToken(const std::string& bucket, const std::string& key, double burst, int64_t windowMs,
                   int64_t nowMs) override {
        if (burst <= 0) return true;
        // One statement decides and spends, so two instances cannot both take the last token. A refused
        // call changes nothing: the refill is worked out from the time of the last token taken.
        static const std::string sql = R"sql(
INSERT INTO rate_buckets(bucket, key, tokens, last_ms, full_at)
VALUES($1, $2, $3::float8 - 1, $4::bigint, $4::bigint + $5::bigint)
ON CONFLICT(bucket, key) DO UPDATE SET
  tokens = LEAST($3::float8, rate_buckets.tokens
                 + GREATEST(0, $4::bigint - rate_buckets.last_ms) * ($3::float8 / $5::bigint)) - 1,
  last_ms = GREATEST(rate_buckets.last_ms, $4::bigint),
  full_at = GREATEST(rate_buckets.last_ms, $4::bigint) + $5::bigint
WHERE LEAST($3::float8, rate_buckets.tokens
            + GREATEST(0, $4::bigint - rate_buckets.last_ms) * ($3::float8 / $5::bigint)) >= 1
RETURNING tokens)sql";
        bool allowed = false;
        pool_.with([&](Connection& c) {
            auto st = c.prepare(sql);
            st.bind(1, bucket).bind(2, key).bind(3, formatDouble(burst)).bind(4, nowMs);
            st.bind(5, std::max<int64_t>(1, windowMs));
            allowed = st.step();
            st.run();
        });
        return allowed;
    }

    void putCode(const std::string& kind, const std::string& token, const std::string& value,
                 int64_t expiresAt, int64_t /*nowMs*/) override {
        pool_.with([&](Connection& c) {
            c.prepare(
                 "INSERT INTO one_time_codes(token, kind, value, expires_at) VALUES(?, ?, ?, ?) "
                 "ON CONFLICT(token) DO UPDATE SET kind=excluded.kind, value=excluded.value, "
                 "expires_at=excluded.expires_at")
                .bind(1, token)
                .bind(2, kind)
                .bind(3, value)
                .bind(4, expiresAt)
                .run();
        });
    }

    std::optional<std::string> takeCode(const std::string& kind, const std::string& token,
                                        int64_t nowMs) override {
        std::optional<std::string> value;
        pool_.with([&](Connection& c) {
            // Deleting is taking: of two instances answering the same code at once, one gets the row.
            auto st =
                c.prepare("DELETE FROM one_time_codes WHERE token=? AND kind=? RETURNING value, expires_at");
            st.bind(1, token).bind(2, kind);
            if (st.step() && st.integer(1) >= nowMs) value = st.text(0);
            st.run();
        });
        return value;
    }

    void prune(int64_t nowMs) override {
        pool_.with([&](Connection& c) {
            c.prepare("DELETE FROM one_time_codes WHERE expires_at < ?").bind(1, nowMs).run();
            c.prepare("DELETE FROM rate_buckets WHERE full_at < ?").bind(1, nowMs).run();
        });
    }

  private:
    static std::string formatDouble(double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        return buf;
    }
    ConnectionPool& pool_;
};

class PgStorage final : public Storage {
  public:
    PgStorage(const std::string& address, const StorageOptions& options, std::unique_ptr<Connection> writer)
        : readers_([address] { return PgConnection::open(address); },
                   static_cast<size_t>(std::max(1, options.readConnections))),
          commits_(std::move(writer), [address] { return PgConnection::open(address); }),
          shared_(readers_) {}

    void read(const std::function<void(Session&)>& fn) override {
        readers_.with([&](Connection& c) { fn(c); });
    }
    void write(const std::function<bool(Session&)>& fn) override { commits_.write(fn); }
    SharedState& shared() override { return shared_; }
    int schemaVersion() override {
        int version = 0;
        readers_.with([&](Connection& c) {
            auto st = c.prepare("SELECT version FROM lumora_schema");
            if (st.step()) version = static_cast<int>(st.integer(0));
        });
        return version;
    }
    // PostgreSQL checks its pages itself (and with data checksums, when the cluster has them); this asks
    // that the schema is the one this program knows and that every table answers.
    std::string integrityCheck() override {
        std::string out = "ok";
        readers_.with([&](Connection& c) {
            for (const char* table : {"accounts", "cloud_data", "feedback", "votes", "growth_log"}) {
                auto st = c.prepare(std::string("SELECT count(*) FROM ") + table);
                st.step();
                st.run();
            }
        });
        if (schemaVersion() != newestSchemaVersion()) out = "schema version differs";
        return out;
    }

  private:
    ConnectionPool readers_;
    GroupCommit commits_;
    PgSharedState shared_;
};
}  // namespace

std::unique_ptr<Storage> openPostgres(const std::string& address, const StorageOptions& options,
                                      std::string& error) {
    try {
        auto writer = PgConnection::open(address);
        if (!migrate(*writer, error)) return nullptr;
        return std::make_unique<PgStorage>(address, options, std::move(writer));
    } catch (const StoreError& e) {
        error = e.what();
        return nullptr;
    }
}

}  // namespace lumora::store
