#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "test_support.h"

namespace lumora::testing {
namespace {

int64_t points(TestService& svc, const std::string& anon) {
    return svc.getAs(anon, "/api/mine/sync").body["growth"]["points"].get<int64_t>();
}

TEST(Rewards, ShareOnceADay) {
    TestService svc;
    std::string a = newAnonId();
    auto first = svc.postAs(a, "/api/mine/share", json::object());
    ASSERT_EQ(first.status, 200) << first.raw;
    EXPECT_EQ(first.body["alreadyToday"], false);
    EXPECT_EQ(first.body["reward"], 20);
    EXPECT_EQ(first.body["growth"], (json{{"points", 20}, {"level", 1}}));
    auto second = svc.postAs(a, "/api/mine/share", json::object());
    EXPECT_EQ(second.body["alreadyToday"], true);
    EXPECT_EQ(second.body["reward"], 0);
    EXPECT_EQ(second.body["growth"]["points"], 20);
    svc.advanceDays(1);
    EXPECT_EQ(svc.postAs(a, "/api/mine/share", json::object()).body["growth"]["points"], 40);
}

TEST(Rewards, VotesNeedAnAccountAndPayOncePerFeaturePerDay) {
    TestService svc;
    std::string a = newAnonId(), b = newAnonId();
    auto anon = svc.postAs(a, "/api/mine/features/vote", {{"featureId", "top-goal"}});
    EXPECT_EQ(anon.status, 401);
    EXPECT_EQ(anon.body["error"], "login_required");
    ASSERT_EQ(svc.postAs(a, "/api/mine/bind", {{"username", "ivy"}, {"password", "abc123"}}).status, 200);
    ASSERT_EQ(svc.postAs(b, "/api/mine/bind", {{"username", "jack"}, {"password", "abc123"}}).status, 200);

    auto v1 = svc.postAs(a, "/api/mine/features/vote", {{"featureId", "top-goal"}});
    ASSERT_EQ(v1.status, 200) << v1.raw;
    EXPECT_EQ(v1.body["votedToday"], true);
    EXPECT_EQ(v1.body["reward"], 2);
    EXPECT_EQ(v1.body["votes"], 1);
    auto v2 = svc.postAs(a, "/api/mine/features/vote", {{"featureId", "top-goal"}});
    EXPECT_EQ(v2.body["reward"], 0);
    EXPECT_EQ(v2.body["votes"], 1);
    EXPECT_EQ(svc.postAs(a, "/api/mine/features/vote", {{"featureId", "print"}}).body["reward"], 2);
    EXPECT_EQ(svc.postAs(b, "/api/mine/features/vote", {{"featureId", "top-goal"}}).body["votes"], 2);
    EXPECT_EQ(svc.postAs(a, "/api/mine/features/vote", {{"featureId", "no-such-feature"}}).status, 404);
    EXPECT_EQ(points(svc, a), 4);

    auto list = svc.get("/api/mine/features");
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(list.body["features"],
              (json::array({{{"id", "top-goal"}, {"votes", 2}, {"votedToday", false}},
                            {{"id", "smart-menu"}, {"votes", 0}, {"votedToday", false}},
                            {{"id", "print"}, {"votes", 1}, {"votedToday", false}}})));
    EXPECT_EQ(svc.getAs(a, "/api/mine/features").body["features"][0]["votedToday"], true);

    svc.advanceDays(1);
    EXPECT_EQ(svc.getAs(a, "/api/mine/features").body["features"][0]["votedToday"], false);
    auto v3 = svc.postAs(a, "/api/mine/features/vote", {{"featureId", "top-goal"}});
    EXPECT_EQ(v3.body["reward"], 2);
    EXPECT_EQ(v3.body["votes"], 3);
}

TEST(Rewards, InvitationsPayBothSidesOnce) {
    TestService svc;
    std::string inviter = newAnonId(), invitee = newAnonId();
    std::string code = svc.getAs(inviter, "/api/mine/sync").body["inviteCode"];
    EXPECT_EQ(svc.postAs(inviter, "/api/mine/invite", {{"code", code}}).body["error"], "self_invite");
    EXPECT_EQ(svc.postAs(invitee, "/api/mine/invite", {{"code", "ZZZZZZ"}}).body["error"], "invalid_code");
    EXPECT_EQ(svc.postAs(invitee, "/api/mine/invite", {{"code", "x' OR 1=1 --"}}).body["error"],
              "invalid_code");

    std::string typed = code;
    for (auto& c : typed) c = static_cast<char>(std::tolower(c));
    auto ok = svc.postAs(invitee, "/api/mine/invite", {{"code", " " + typed + " "}});
    ASSERT_EQ(ok.status, 200) << ok.raw;
    EXPECT_EQ(ok.body["alreadyBound"], false);
    EXPECT_EQ(ok.body["growth"], (json{{"points", 100}, {"level", 2}}));  // level = points / 100 + 1
    EXPECT_EQ(points(svc, inviter), 100);
    auto again = svc.postAs(invitee, "/api/mine/invite", {{"code", code}});
    EXPECT_EQ(again.body["alreadyBound"], true);
    EXPECT_EQ(points(svc, invitee), 100);
    EXPECT_EQ(points(svc, inviter), 100);
    auto sync = svc.getAs(inviter, "/api/mine/sync");
    EXPECT_EQ(sync.body["invitees"], 1);
    EXPECT_EQ(sync.body["growth"]["level"], 2);
}

TEST(Rewards, StoreReviewOnceAndAcceptedFeedbackThroughTheAdminCall) {
    TestService svc([](ServiceOptions& o) { o.adminToken = "test-admin-token-123"; });
    std::string a = newAnonId();
    EXPECT_EQ(svc.postAs(a, "/api/mine/review", json::object()).body["reward"], 50);
    auto twice = svc.postAs(a, "/api/mine/review", json::object());
    EXPECT_EQ(twice.body["alreadyDone"], true);
    EXPECT_EQ(twice.body["growth"]["points"], 50);

    auto fb = svc.post("/api/feedback", {{"content", "  希望增加打印功能  "},
                                         {"type", "suggest"},
                                         {"contact", ""},
                                         {"anonId", a},
                                         {"productSlug", "lumora"}});
    ASSERT_EQ(fb.status, 200) << fb.raw;
    EXPECT_EQ(fb.body["ok"], true);
    auto last = svc.getAs(a, "/api/mine/feedback/last");
    EXPECT_EQ(
        last.body["feedback"],
        (json{{"content", "希望增加打印功能"}, {"status", "pending"}, {"replied", false}, {"reply", ""}}));
    EXPECT_FALSE(svc.getAs(newAnonId(), "/api/mine/feedback/last").body.contains("feedback"));

    json review{{"id", fb.body["id"]}, {"status", "approved"}, {"reply", "已排期"}};
    EXPECT_EQ(svc.post("/api/admin/feedback/review", review).status, 401);
    EXPECT_EQ(svc.post("/api/admin/feedback/review", review, {{"Authorization", "Bearer wrong"}}).status,
              401);
    httplib::Headers admin{{"Authorization", "Bearer test-admin-token-123"}};
    EXPECT_EQ(svc.post("/api/admin/feedback/review", review, admin).body["reward"], 30);
    EXPECT_EQ(svc.post("/api/admin/feedback/review", review, admin).body["reward"], 0);  // paid once
    EXPECT_EQ(points(svc, a), 80);
    EXPECT_EQ(svc.getAs(a, "/api/mine/feedback/last").body["feedback"]["status"], "approved");
    EXPECT_EQ(svc.getAs(a, "/api/mine/feedback/last").body["feedback"]["replied"], true);
}

TEST(Feedback, ValidatesTypeLengthAndProduct) {
    TestService svc;
    struct Case {
        json body;
        int status;
    } cases[] = {
        {{{"content", "好"}}, 400},
        {{{"content", std::string(1001 * 3, 'a')}}, 400},
        {{{"content", "很好用"}, {"type", "spam"}}, 400},
        {{{"content", "很好用"}, {"productSlug", "other"}}, 404},
        {{{"content", "很好用"}, {"contact", std::string(101, 'c')}}, 400},
        {{{"content", "很好用"}, {"anonId", "lowercase"}}, 400},
        {{{"content", 5}}, 400},
        {{{"content", "很好用"}}, 200},
    };
    for (auto& c : cases)
        EXPECT_EQ(svc.post("/api/feedback", c.body).status, c.status) << c.body.dump().substr(0, 80);
    EXPECT_EQ(svc.get("/api/admin/feedback/review").status, 404);  // no admin token configured
}

}  // namespace
}  // namespace lumora::testing

namespace lumora::testing {
namespace {

// Racing calls: one registration wins a name, and a daily reward is paid once however many arrive together.
TEST(Concurrency, RacingCallsNeitherDoublePayNorFailHard) {
    TestService svc;
    std::string shared = newAnonId();
    std::vector<std::thread> threads;
    std::atomic<int> bound{0}, taken{0}, other{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            auto r =
                svc.postAs(newAnonId(), "/api/mine/bind", {{"username", "race"}, {"password", "abc123"}});
            (r.status == 200 ? bound : r.body["error"] == "username taken" ? taken : other)++;
            svc.postAs(shared, "/api/mine/share", json::object());
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(taken, 7);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(points(svc, shared), 20);
}

}  // namespace
}  // namespace lumora::testing
