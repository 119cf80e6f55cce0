#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "store/database.h"
#include "test_support.h"

namespace lumora::testing {
namespace {

TEST(Binary, HelpListsTheSettingsAndBadFlagsFail) {
    {
        ChildService help({"--help"});
        EXPECT_EQ(help.wait(), 0);
        EXPECT_NE(help.firstLine().find("lumora-service"), std::string::npos);
    }
    ChildService bad({"--port", "70000"});
    EXPECT_EQ(bad.wait(), 2);
    EXPECT_NE(bad.stderrText().find("--port"), std::string::npos);
    ChildService unknown({"--no-such-flag"});
    EXPECT_EQ(unknown.wait(), 2);
    EXPECT_NE(unknown.stderrText().find("--no-such-flag"), std::string::npos);
    ChildService wild({"--allow-origin", "*", "--port", "0"});
    EXPECT_EQ(wild.wait(), 2);
    for (const char* answer : {"", "A!", "ACEFHKLMN", "K7N0"}) {
        ChildService fixed({"--fixed-captcha-answer", answer, "--port", "0"});
        EXPECT_EQ(fixed.wait(), 2) << answer;
        EXPECT_NE(fixed.stderrText().find("--fixed-captcha-answer"), std::string::npos) << answer;
    }
}

// Test harnesses start the service with --fixed-captcha-answer: every picture is drawn from that answer and
// takes it, and the service warns about it at start. Without the flag the answer opens nothing.
TEST(Binary, FixedCaptchaAnswerIsOnlyForHarnessesThatAskForIt) {
    TempDir dir;
    const std::vector<std::string> common = {"--port", "0", "--data", fixtureDir(), "--no-web"};
    auto start = [&](const std::string& db, std::vector<std::string> extra) {
        extra.insert(extra.begin(), common.begin(), common.end());
        extra.insert(extra.end(), {"--db", dir.path + "/" + db});
        return std::make_unique<ChildService>(extra);
    };
    // A three-character answer: random answers always have four, so K7N cannot be a lucky guess.
    auto fixed = start("fixed.db", {"--fixed-captcha-answer", "k7n"});
    auto normal = start("normal.db", {});
    ASSERT_GT(fixed->port(), 0) << fixed->stderrText();
    ASSERT_GT(normal->port(), 0) << normal->stderrText();
    EXPECT_NE(fixed->stderrText().find("warning: --fixed-captcha-answer"), std::string::npos);
    EXPECT_EQ(normal->stderrText().find("captcha"), std::string::npos);

    auto reset_with_picture = [](int port) {
        httplib::Client c("127.0.0.1", port);
        auto picture = c.Get("/api/mine/captcha");
        EXPECT_TRUE(picture && picture->status == 200);
        json body = picture ? json::parse(picture->body, nullptr, false) : json();
        json reset{{"username", "nobody"},
                   {"numLast4", "1234"},
                   {"newPwd", "abc123"},
                   {"captchaToken", body.value("token", "")},
                   {"captchaAnswer", "K7N"}};
        auto answer = c.Post("/api/mine/reset-password", reset.dump(), "application/json");
        json reply = answer ? json::parse(answer->body, nullptr, false) : json();
        return reply.is_object() ? reply.value("error", "") : std::string();
    };
    // Past the picture code, the unknown account is what is refused.
    EXPECT_EQ(reset_with_picture(fixed->port()), "invalid credential");
    EXPECT_EQ(reset_with_picture(normal->port()), "captcha invalid");
}

TEST(Binary, MissingCatalogueFailsStartWithAClearMessage) {
    TempDir dir;
    ChildService svc({"--port", "0", "--db", dir.path + "/x.db", "--data", dir.path});
    EXPECT_EQ(svc.wait(), 1);
    EXPECT_NE(svc.stderrText().find("recipes"), std::string::npos);
}

// Writes from many clients, a kill -9 in the middle, a restart: the file is intact and every write that was
// answered 200 is there.
TEST(Binary, KillDuringWritesLosesNoAcknowledgedWrite) {
    TempDir dir;
    std::string db = dir.path + "/lumora.db";
    std::vector<std::string> args = {"--port", "0", "--db", db, "--data", fixtureDir(), "--no-web"};
    std::map<std::string, int> acked;  // identifier → last acknowledged sequence number
    std::mutex m;
    {
        ChildService svc(args);
        ASSERT_GT(svc.port(), 0) << svc.firstLine() << svc.stderrText();
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w) {
            writers.emplace_back([&, port = svc.port()] {
                httplib::Client c("127.0.0.1", port);
                c.set_connection_timeout(2, 0);
                c.set_read_timeout(5, 0);
                std::string id = newAnonId();
                for (int n = 1; !stop; ++n) {
                    json body{{"anonId", id},
                              {"kind", "planLogs"},
                              {"data", {{"n", n}, {"pad", std::string(2000, 'p')}}}};
                    auto r = c.Post("/api/mine/data", {{"x-anon-id", id}}, body.dump(), "application/json");
                    if (!r) break;  // the server is gone
                    if (r->status == 200) {
                        std::lock_guard lock(m);
                        acked[id] = n;
                    }
                }
            });
        }
        // Kill once every writer has had a few writes acknowledged (at most 20 s on a busy machine).
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(m);
                if (acked.size() == 4 &&
                    std::all_of(acked.begin(), acked.end(), [](auto& e) { return e.second >= 20; }))
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        svc.kill9();
        stop = true;
        for (auto& t : writers) t.join();
    }
    ASSERT_EQ(acked.size(), 4u);
    {
        std::string error;
        auto check = store::Database::open(db, error);
        ASSERT_TRUE(check) << error;
        auto lock = check->lock();
        EXPECT_EQ(check->integrityCheck(), "ok");
    }
    ChildService again(args);
    ASSERT_GT(again.port(), 0) << again.stderrText();
    httplib::Client c("127.0.0.1", again.port());
    for (auto& [id, n] : acked) {
        auto r = c.Get("/api/mine/data?kind=planLogs", {{"x-anon-id", id}});
        ASSERT_TRUE(r);
        json body = json::parse(r->body);
        int stored = body["data"]["n"];
        // The write in flight at the kill may or may not have landed; nothing older may be left.
        EXPECT_TRUE(stored == n || stored == n + 1) << id << " acked " << n << " stored " << stored;
        EXPECT_GT(n, 0);
    }
}

}  // namespace
}  // namespace lumora::testing
