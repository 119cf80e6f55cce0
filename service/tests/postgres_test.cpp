#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "test_support.h"

namespace lumora::testing {
namespace {

std::string errorOf(const httplib::Result& r) {
    if (!r) return "no reply";
    json body = json::parse(r->body, nullptr, false);
    return body.is_object() ? body.value("error", "") : std::string();
}

httplib::Result postJson(int port, const std::string& path, const std::string& anonId, json body) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(30, 0);
    body["anonId"] = anonId;
    return c.Post(path, {{"x-anon-id", anonId}}, body.dump(), "application/json");
}

// Two instances of the service on one PostgreSQL database, as an operator runs them behind a proxy: what one
// hands out the other accepts, limits count both, and racing calls at both pay and bind once.
TEST(Postgres, TwoInstancesShareCodesLimitsAndOnceOnlyRewards) {
    TestDatabase db;
    ASSERT_TRUE(db.postgres()) << "runs against the PostgreSQL test server only";
    const std::vector<std::string> extra = {"--dev-identity", "--fixed-captcha-answer", "K7N",
                                            "--rate-limit",   "captcha=4/1h",           "--rate-limit",
                                            "sign-in=1000/1m"};
    // Both start at once on the empty database: the schema steps take turns.
    std::unique_ptr<ChildService> a, b;
    {
        std::thread startA([&] { a = std::make_unique<ChildService>(serviceArgs(db, extra)); });
        std::thread startB([&] { b = std::make_unique<ChildService>(serviceArgs(db, extra)); });
        startA.join();
        startB.join();
    }
    ASSERT_GT(a->port(), 0) << a->stderrText();
    ASSERT_GT(b->port(), 0) << b->stderrText();
    httplib::Client ca("127.0.0.1", a->port()), cb("127.0.0.1", b->port());

    // A picture code drawn by one instance is answered at the other, and only once.
    auto picture = ca.Get("/api/mine/captcha");
    ASSERT_TRUE(picture && picture->status == 200);
    json reset{{"username", "nobody"},
               {"numLast4", "1234"},
               {"newPwd", "abc123"},
               {"captchaToken", json::parse(picture->body)["token"]},
               {"captchaAnswer", "k7n"}};
    EXPECT_EQ(errorOf(cb.Post("/api/mine/reset-password", reset.dump(), "application/json")),
              "invalid credential");
    EXPECT_EQ(errorOf(ca.Post("/api/mine/reset-password", reset.dump(), "application/json")),
              "captcha invalid");

    // Picture codes count at both: four an hour for this address, one of them drawn above.
    std::vector<int> statuses;
    for (auto* c : {&cb, &ca, &cb, &ca, &cb}) {
        auto r = c->Get("/api/mine/captcha");
        statuses.push_back(r ? r->status : 0);
    }
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429, 429}));

    // A sign-in code issued by one instance is redeemed at the other, once.
    auto code = ca.Get("/api/dev/identity/code?provider=wx&user=mei");
    ASSERT_TRUE(code && code->status == 200);
    const std::string installation = newAnonId();
    json login{{"code", json::parse(code->body)["code"]}, {"product", "lumora"}};
    auto first = postJson(b->port(), "/api/mine/wx-web-login", installation, login);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200) << first->body;
    EXPECT_EQ(json::parse(first->body)["wxBindReward"], 30);
    EXPECT_EQ(errorOf(postJson(a->port(), "/api/mine/wx-web-login", installation, login)),
              "invalid_auth_code");

    // Racing at both instances: one registration takes a name, a daily reward is paid once.
    const std::string shared = newAnonId();
    std::atomic<int> bound{0}, taken{0}, other{0};
    std::vector<std::thread> racers;
    for (int i = 0; i < 8; ++i) {
        racers.emplace_back([&, port = (i % 2 ? a : b)->port()] {
            auto r = postJson(port, "/api/mine/bind", newAnonId(),
                              {{"username", "racer"}, {"password", "abc123"}});
            const std::string error = errorOf(r);
            (r && r->status == 200 ? bound : error == "username taken" ? taken : other)++;
            postJson(port, "/api/mine/share", shared, json::object());
        });
    }
    for (auto& t : racers) t.join();
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(taken, 7);
    EXPECT_EQ(other, 0);
    auto sync = cb.Get("/api/mine/sync", {{"x-anon-id", shared}});
    ASSERT_TRUE(sync);
    EXPECT_EQ(json::parse(sync->body)["growth"]["points"], 20);
}

}  // namespace
}  // namespace lumora::testing
