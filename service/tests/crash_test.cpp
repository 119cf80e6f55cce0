#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "store/storage.h"
#include "test_support.h"

namespace lumora::testing {
namespace {

// What one client sent and what the service acknowledged (200), by sequence number.
struct Ledger {
    std::string anonId = newAnonId();
    int sentData = 0, ackedData = 0;
    int sentFeedback = 0, ackedFeedback = 0;
    int refused = 0;  // anything but 200 while the service ran
};

// Cloud copies and feedback from many connections at once, so that writes share commits; a kill -9 in the
// middle of them; a restart on the same database (a SQLite file, or a PostgreSQL schema in the service.pg.
// run). The database is intact and every write answered 200 is there: the expected values are the clients'
// own record of what was acknowledged.
TEST(Crash, GroupCommitKeepsEveryAcknowledgedWrite) {
    TestDatabase db;
    std::vector<std::string> args = {"--port",       "0",
                                     "--data",       fixtureDir(),
                                     "--no-web",     "--max-connections-per-address",
                                     "256",          "--rate-limit",
                                     "feedback=0/1m"};
    for (const auto& a : db.args()) args.push_back(a);
    constexpr int kClients = 32;
    std::vector<Ledger> ledgers(kClients);
    std::mutex m;
    {
        ChildService svc(args);
        ASSERT_GT(svc.port(), 0) << svc.firstLine() << svc.stderrText();
        std::atomic<bool> stop{false};
        std::vector<std::thread> clients;
        for (auto& ledger : ledgers) {
            clients.emplace_back([&, port = svc.port()] {
                httplib::Client c("127.0.0.1", port);  // one keep-alive connection per client
                c.set_connection_timeout(5, 0);
                c.set_read_timeout(10, 0);
                const httplib::Headers who = {{"x-anon-id", ledger.anonId}};
                for (int round = 1; !stop; ++round) {
                    const bool feedback = round % 4 == 0;
                    int n;
                    json body;
                    {
                        std::lock_guard lock(m);
                        n = feedback ? ++ledger.sentFeedback : ++ledger.sentData;
                    }
                    if (feedback)
                        body = {{"anonId", ledger.anonId},
                                {"type", "bug"},
                                {"content", "第 " + std::to_string(n) + " 条反馈"}};
                    else
                        body = {{"anonId", ledger.anonId},
                                {"kind", "planLogs"},
                                {"data", {{"n", n}, {"pad", std::string(1500, 'p')}}}};
                    auto r = c.Post(feedback ? "/api/feedback" : "/api/mine/data", who, body.dump(),
                                    "application/json");
                    if (!r) break;  // the service is gone
                    std::lock_guard lock(m);
                    if (r->status != 200)
                        ++ledger.refused;
                    else
                        (feedback ? ledger.ackedFeedback : ledger.ackedData) = n;
                }
            });
        }
        // Kill once every client has had writes of both kinds acknowledged (at most 60 s on a busy machine).
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(m);
                if (std::all_of(ledgers.begin(), ledgers.end(),
                                [](auto& l) { return l.ackedData >= 12 && l.ackedFeedback >= 4; }))
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        svc.kill9();
        stop = true;
        for (auto& t : clients) t.join();
    }
    int acknowledged = 0;
    for (auto& l : ledgers) {
        EXPECT_EQ(l.refused, 0) << l.anonId;
        ASSERT_GT(l.ackedData, 0) << l.anonId;
        ASSERT_GT(l.ackedFeedback, 0) << l.anonId;
        acknowledged += l.ackedData + l.ackedFeedback;
    }
    EXPECT_GE(acknowledged, kClients * 16);
    EXPECT_EQ(db.open()->integrityCheck(), "ok");
    ChildService again(args);
    ASSERT_GT(again.port(), 0) << again.stderrText();
    httplib::Client c("127.0.0.1", again.port());
    for (auto& l : ledgers) {
        const httplib::Headers who = {{"x-anon-id", l.anonId}};
        auto data = c.Get("/api/mine/data?kind=planLogs", who);
        ASSERT_TRUE(data);
        const int stored = json::parse(data->body)["data"]["n"];
        // The write in flight at the kill may or may not have landed; nothing acknowledged may be missing.
        EXPECT_TRUE(stored == l.ackedData || (stored == l.sentData && l.sentData == l.ackedData + 1))
            << l.anonId << " acknowledged " << l.ackedData << ", sent " << l.sentData << ", stored "
            << stored;
        auto last = c.Get("/api/mine/feedback/last", who);
        ASSERT_TRUE(last);
        const std::string content = json::parse(last->body)["feedback"]["content"];
        const std::string acked = "第 " + std::to_string(l.ackedFeedback) + " 条反馈";
        const std::string inFlight = "第 " + std::to_string(l.sentFeedback) + " 条反馈";
        EXPECT_TRUE(content == acked || (content == inFlight && l.sentFeedback == l.ackedFeedback + 1))
            << l.anonId << " acknowledged " << acked << ", stored " << content;
    }
}

}  // namespace
}  // namespace lumora::testing
