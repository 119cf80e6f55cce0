#include "store/storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include "test_support.h"

namespace lumora::testing {
namespace {

int64_t rowsOf(store::Session& s, const std::string& prefix) {
    auto st = s.prepare("SELECT count(*) FROM cloud_data WHERE anon_id LIKE ?");
    st.bind(1, prefix + "%");
    return st.step() ? st.integer(0) : -1;
}

void insertRow(store::Session& s, const std::string& anonId) {
    s.prepare("INSERT INTO cloud_data(anon_id,kind,data,updated_at) VALUES(?,'tasks','[]',1)")
        .bind(1, anonId)
        .run();
}

// How one write of a batch ended.
struct Outcome {
    bool threw = false;
    std::string what;
    bool sawNeighbours = false;  // saw rows of the same batch that no reader could see yet
};

// Holds the writer until `count` other writes are on their way, so that they queue up behind it. Whether they
// really went into one transaction is reported by the writes themselves (Outcome::sawNeighbours).
template <class Write>
std::vector<Outcome> batchOf(store::Storage& storage, int count, int graceMs, Write write) {
    std::atomic<int> started{0};
    std::vector<Outcome> out(static_cast<size_t>(count));
    std::thread holder([&] {
        storage.write([&](store::Session&) {
            while (started < count) std::this_thread::yield();
            // The last of them is between counting itself and queueing its write.
            std::this_thread::sleep_for(std::chrono::milliseconds(graceMs));
            return true;
        });
    });
    std::vector<std::thread> writers;
    for (int i = 0; i < count; ++i) {
        writers.emplace_back([&, i] {
            ++started;
            try {
                write(i, out[static_cast<size_t>(i)]);
            } catch (const std::exception& e) {
                out[static_cast<size_t>(i)].threw = true;
                out[static_cast<size_t>(i)].what = e.what();
            }
        });
    }
    holder.join();
    for (auto& t : writers) t.join();
    return out;
}

// Inside one group commit, a write that fails (a unique key, also one sent without waiting for its answer;
// an exception of its own; a refusal) takes back only its own changes; the writes around it are committed
// and acknowledged.
TEST(Storage, AFailingWriteFailsAloneInsideItsBatch) {
    TestDatabase db;
    auto storage = db.open();
    enum Kind { Good, Duplicate, Throws, Refuses, DuplicateUnawaited, kKinds };
    const int kWrites = 20;
    bool batched = false;
    for (int round = 0; round < 10 && !batched; ++round) {
        const std::string prefix = "R" + std::to_string(round) + "-";
        auto outcomes = batchOf(*storage, kWrites, 5 * (round + 1), [&](int i, Outcome& o) {
            const Kind kind = static_cast<Kind>(i % kKinds);
            const std::string id = prefix + std::to_string(i);
            storage->write([&](store::Session& s) {
                insertRow(s, id);
                if (kind == Duplicate) insertRow(s, id);
                if (kind == DuplicateUnawaited)
                    s.prepare("INSERT INTO cloud_data(anon_id,kind,data,updated_at) VALUES(?,'tasks','[]',1)")
                        .bind(1, id)
                        .runLater();
                if (kind == Throws) throw std::runtime_error("refused by the caller");
                if (kind == Good) {
                    int64_t committed = -1;
                    storage->read([&](store::Session& r) { committed = rowsOf(r, prefix); });
                    o.sawNeighbours = rowsOf(s, prefix) > committed + 1;
                }
                return kind != Refuses;
            });
        });
        std::set<std::string> present;
        storage->read([&](store::Session& s) {
            auto st = s.prepare("SELECT anon_id FROM cloud_data WHERE anon_id LIKE ?");
            st.bind(1, prefix + "%");
            while (st.step()) present.insert(st.text(0));
        });
        for (int i = 0; i < kWrites; ++i) {
            const auto& o = outcomes[static_cast<size_t>(i)];
            const Kind kind = static_cast<Kind>(i % kKinds);
            const std::string id = prefix + std::to_string(i);
            EXPECT_EQ(present.count(id), kind == Good ? 1u : 0u) << id;
            EXPECT_EQ(o.threw, kind == Duplicate || kind == Throws || kind == DuplicateUnawaited)
                << id << " " << o.what;
            if (kind == Throws) EXPECT_EQ(o.what, "refused by the caller");
            batched = batched || o.sawNeighbours;
        }
    }
    EXPECT_TRUE(batched) << "no write ever shared a transaction with another";
}

// When the database drops the whole transaction (SQLite: the disk is full; PostgreSQL: the connection is
// gone), the write that caused it fails and the others of its batch run again and are kept.
TEST(Storage, ADroppedTransactionFailsOnlyTheWriteThatDroppedIt) {
    TestDatabase db;
    auto storage = db.open();
    const int kWrites = 8, kBreaker = 5;
    auto outcomes = batchOf(*storage, kWrites, 50, [&](int i, Outcome&) {
        const std::string id = "D-" + std::to_string(i);
        storage->write([&](store::Session& s) {
            insertRow(s, id);
            if (i != kBreaker) return true;
            if (db.postgres()) {
                s.prepare("SELECT pg_terminate_backend(pg_backend_pid())").run();
                return true;
            }
            int64_t pages = 0;
            {
                auto st = s.prepare("PRAGMA page_count");
                if (st.step()) pages = st.integer(0);
            }
            s.prepare("PRAGMA max_page_count=" + std::to_string(pages + 1)).run();
            try {
                s.prepare("INSERT INTO cloud_data(anon_id,kind,data,updated_at) VALUES('D-big','tasks',?,1)")
                    .bind(1, std::string(1 << 20, 'x'))
                    .run();
            } catch (...) {
                s.prepare("PRAGMA max_page_count=1073741823").run();
                throw;
            }
            return true;
        });
    });
    for (int i = 0; i < kWrites; ++i) EXPECT_EQ(outcomes[static_cast<size_t>(i)].threw, i == kBreaker) << i;
    storage->read([&](store::Session& s) {
        EXPECT_EQ(rowsOf(s, "D-"), kWrites - 1);
        auto st = s.prepare("SELECT count(*) FROM cloud_data WHERE anon_id=?");
        st.bind(1, "D-" + std::to_string(kBreaker));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.integer(0), 0);
    });
    // And the storage goes on writing.
    storage->write([&](store::Session& s) {
        insertRow(s, "D-after");
        return true;
    });
    storage->read([&](store::Session& s) { EXPECT_EQ(rowsOf(s, "D-after"), 1); });
    EXPECT_EQ(storage->integrityCheck(), "ok");
}

json readFixture(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in);
}

// A database written by the first release (schema version 2, written through its HTTP API by
// fixtures/schema-v2/make.py) opens, upgrades and reads back whole.
TEST(SqliteFile, UpgradesADatabaseOfTheFirstRelease) {
    const std::string fixture = fixtureDir() + "/../schema-v2";
    const json expected = readFixture(fixture + "/expected.json");
    TempDir dir;
    const std::string db = dir.path + "/lumora.db";
    std::filesystem::copy_file(fixture + "/lumora.db", db);
    const std::string admin = "fixture-admin-token-0123456789";
    TestService svc([&](ServiceOptions& o) { o.adminToken = admin; }, db);

    std::map<std::string, std::string> ids;
    for (auto& [name, account] : expected["accounts"].items()) {
        ids[name] = account["anonId"];
        EXPECT_EQ(svc.getAs(ids[name], "/api/mine/sync").body, account) << name;
    }
    for (auto& [anonId, kinds] : expected["cloud"].items())
        for (auto& [kind, data] : kinds.items()) {
            auto r = svc.getAs(anonId, "/api/mine/data?kind=" + kind);
            EXPECT_EQ(r.body["data"], data) << anonId << " " << kind;
            EXPECT_TRUE(r.body["updatedAt"].is_number_integer()) << anonId << " " << kind;
        }
    EXPECT_EQ(svc.getAs(ids["alice"], "/api/mine/feedback/last").body, expected["lastFeedback"]);
    auto features = svc.get("/api/mine/features").body["features"];
    ASSERT_EQ(features.size(), expected["features"].size());
    for (size_t i = 0; i < features.size(); ++i) {
        EXPECT_EQ(features[i]["id"], expected["features"][i]["id"]);
        EXPECT_EQ(features[i]["votes"], expected["features"][i]["votes"]);
    }
    // The user name is found whatever its ASCII case, and taken for everyone else.
    for (const char* typed : {"alice妈妈", "ALICE妈妈", "Alice妈妈"})
        EXPECT_EQ(svc.post("/api/mine/login", {{"username", typed}, {"password", "abc123"}}).body,
                  expected["login"])
            << typed;
    EXPECT_EQ(svc.postAs(newAnonId(), "/api/mine/bind", {{"username", "aLiCe妈妈"}, {"password", "abc123"}})
                  .body["error"],
              "username taken");
    // Rewards paid before the upgrade are not paid again.
    auto review =
        svc.post("/api/admin/feedback/review",
                 {{"id", expected["feedback"]["alice"]}, {"status", "approved"}, {"reply", "再次确认"}},
                 {{"Authorization", "Bearer " + admin}});
    EXPECT_EQ(review.body["reward"], 0) << review.raw;
    EXPECT_EQ(svc.postAs(ids["alice"], "/api/mine/review", json::object()).body["reward"], 0);
    // The anonymous feedback is still there and still pays nobody when approved.
    review = svc.post("/api/admin/feedback/review",
                      {{"id", expected["feedback"]["anonymous"]}, {"status", "approved"}, {"reply", ""}},
                      {{"Authorization", "Bearer " + admin}});
    EXPECT_EQ(review.status, 200) << review.raw;
    EXPECT_EQ(review.body["reward"], 0);

    std::string error;
    auto storage = store::openStorage(db, store::StorageOptions{}, error);
    ASSERT_TRUE(storage) << error;
    EXPECT_EQ(storage->schemaVersion(), 5);  // up to the newest step (5: deleted_accounts)
    EXPECT_EQ(storage->integrityCheck(), "ok");
    storage->read([&](store::Session& s) {
        auto st = s.prepare("SELECT count(*), sum(points) FROM growth_log");
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.integer(0), 8);  // the ledger of the fixture, no entry lost or added
        EXPECT_EQ(st.integer(1), 334);
    });
}

}  // namespace
}  // namespace lumora::testing
