/*
 * Sends malformed, mistyped, deeply nested and SQL-like requests, unknown paths and foreign
 * origins to a running service. Each test starts its own TestService and looks at the status and
 * the JSON error. Where a refused request could have left something behind, it then reads the
 * account or its data back to show that nothing changed. Well-formed counterparts are sent in
 * between, so that a service refusing everything would fail too.
 */
#include <gtest/gtest.h>

#include "test_support.h"

namespace lumora::testing {
namespace {

// Each path here is tried with each bad body in the first test. A new POST route is covered only
// once it is added.
const char* kPostPaths[] = {
    "/api/mine/login",
    "/api/mine/wx-web-login",
    "/api/mine/douyin-login",
    "/api/mine/bind",
    "/api/mine/rename",
    "/api/mine/change-password",
    "/api/mine/reset-password",
    "/api/mine/invite",
    "/api/mine/share",
    "/api/mine/review",
    "/api/feedback",
    "/api/mine/profile",
    "/api/mine/data",
    "/api/mine/text-censor",
    "/api/mine/features/vote",
    "/api/mine/set-personalize",
    "/api/mine/delete-account",
    "/api/update/check",
};

TEST(BadInput, EveryPostAnswersAJsonClientErrorAndChangesNothing) {
    TestService svc([](ServiceOptions& o) { o.devIdentity = true; });
    std::string a = newAnonId();
    // Pairs of body and content type. The fourth is valid JSON, so only its media type can be the
    // reason for a refusal; the last has a valid identifier and wrong types in all its other
    // members.
    const std::pair<std::string, std::string> bodies[] = {
        {"{\"anonId\":", "application/json"},                                // malformed
        {"[1,2,3]", "application/json"},                                     // not an object
        {"\"text\"", "application/json"},                                    // not an object
        {"{\"anonId\":\"" + a + "\"}", "text/plain"},                        // wrong media type
        {"{\"anonId\":7,\"username\":[],\"code\":{}}", "application/json"},  // wrong types
        {"{\"anonId\":\"" + a +
             "\",\"username\":1,\"password\":2,\"code\":3,\"kind\":4,\"text\":5,\"featureId\":6,"
             "\"personalRec\":\"x\",\"content\":7,\"platform\":8,\"currentVersion\":9,\"currentPwd\":1,"
             "\"newPwd\":2,\"logo\":10,\"title\":11}",
         "application/json"},
    };
    for (const char* path : kPostPaths) {
        // Bound by reference on purpose: the skip below compares addresses, and a copy would never
        // match.
        for (auto& [body, type] : bodies) {
            // These two need nothing but the identifier, so other members' types do not matter to them.
            bool onlyNeedsId =
                std::string(path) == "/api/mine/share" || std::string(path) == "/api/mine/review";
            // Index 5 is the last body, so one inserted before it would shift the skip. With 18
            // paths and 6 bodies, 106 of the 108 combinations are sent.
            if (onlyNeedsId && &body == &bodies[5].first) continue;
            // The header names a valid identifier, so a refusal is not for want of one.
            auto r = svc.postRaw(path, body, type, {{"x-anon-id", a}});
            EXPECT_GE(r.status, 400) << path << " " << body;
            EXPECT_LT(r.status, 500) << path << " " << body << " " << r.raw;
            EXPECT_TRUE(r.body.is_object() && r.body["error"].is_string()) << path << " " << r.raw;
        }
    }
    // The SQL-looking name is refused as a name, not executed: the tables are intact and nothing was stored.
    EXPECT_EQ(
        svc.postAs(a, "/api/mine/bind", {{"username", "x'); DROP TABLE accounts;--"}, {"password", "abc123"}})
            .status,
        400);
    // Signing in answers 401, as for an unknown name, where binding the same text answers 400.
    EXPECT_EQ(
        svc.post("/api/mine/login", {{"username", "x'); DROP TABLE accounts;--"}, {"password", "abc123"}})
            .status,
        401);
    // delete-account was among the paths above, so 200 also shows that none of those bodies
    // deleted the account.
    EXPECT_EQ(svc.getAs(a, "/api/mine/sync").status, 200);
    EXPECT_EQ(svc.getAs(a, "/api/mine/sync").body["username"], "");
}

TEST(BadInput, DeeplyNestedDataIsRefusedBeforeAnythingWalksIt) {
    TestService svc;
    std::string a = newAnonId();
    // 1,048,576 brackets each way make 2 MiB, less than the 3 MiB this path accepts elsewhere, so
    // the answer is 400 for the nesting and not 413 for the size. It is built as text so the test
    // itself need not walk a million levels.
    std::string deep = std::string(1 << 20, '[') + std::string(1 << 20, ']');
    auto r =
        svc.postRaw("/api/mine/data", "{\"anonId\":\"" + a + "\",\"kind\":\"tasks\",\"data\":" + deep + "}",
                    "application/json", {{"x-anon-id", a}});
    EXPECT_EQ(r.status, 400);
    json nested = 1;
    // Wraps the number 1 in 40 arrays, a depth that must be stored and come back unchanged.
    for (int i = 0; i < 40; ++i) nested = json::array({nested});
    EXPECT_EQ(svc.postAs(a, "/api/mine/data", {{"kind", "tasks"}, {"data", nested}}).status, 200);
    EXPECT_EQ(svc.getAs(a, "/api/mine/data?kind=tasks").body["data"], nested);
    // Brackets inside texts are just characters.
    EXPECT_EQ(svc.postAs(a, "/api/mine/data", {{"kind", "reading"}, {"data", std::string(5000, '[')}}).status,
              200);
}

TEST(BadInput, SqlLikeTextIsJustText) {
    TestService svc;
    std::string a = newAnonId();
    // Holds both kinds of quote, a semicolon and a comment mark, yet it is a valid name. Signing
    // in with it must lead back to the same identifier.
    std::string name = "o'neil\"; --";
    ASSERT_EQ(svc.postAs(a, "/api/mine/bind", {{"username", name}, {"password", "abc123"}}).status, 200);
    EXPECT_EQ(svc.post("/api/mine/login", {{"username", name}, {"password", "abc123"}}).body["anonId"], a);
    EXPECT_EQ(svc.post("/api/mine/login", {{"username", "' OR '1'='1"}, {"password", "' OR '1'='1"}}).status,
              401);
}

TEST(BadInput, UnknownPathsAndMethodsAnswerJson) {
    TestService svc;
    auto r = svc.get("/api/nope");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body["error"], "not_found");
    auto p = svc.post("/api/nope", json::object());
    EXPECT_EQ(p.status, 404);
    EXPECT_TRUE(p.body.is_object());
}

TEST(Cors, AllowListedOriginsOnlyAndNeverAWildcard) {
    TestService svc([](ServiceOptions& o) { o.allowedOrigins.push_back("https://web.example.test"); });
    // Only the last origin is added by this test. The app's own origin and the service's address,
    // also written as localhost, must be allowed without being configured.
    for (std::string origin :
         {std::string("lumora://app"), svc.base(), "http://localhost:" + std::to_string(svc.port()),
          std::string("https://web.example.test")}) {
        auto pre = svc.options("/api/mine/data",
                               {{"Origin", origin},
                                {"Access-Control-Request-Method", "POST"},
                                {"Access-Control-Request-Headers", "content-type,x-product,x-anon-id"}});
        EXPECT_EQ(pre.status, 204) << origin;
        // The exact origin comes back, which also rules out a wildcard.
        EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), origin);
        auto headers = pre.header("Access-Control-Allow-Headers");
        for (const char* h : {"Content-Type", "X-Product", "x-anon-id"})
            EXPECT_NE(headers.find(h), std::string::npos);
        EXPECT_NE(pre.header("Access-Control-Allow-Methods").find("POST"), std::string::npos);
        auto get = svc.get("/api/nutrients?product=lumora", {{"Origin", origin}});
        EXPECT_EQ(get.header("Access-Control-Allow-Origin"), origin);
    }
    auto foreign = svc.options("/api/mine/data", {{"Origin", "https://evil.example"}});
    EXPECT_EQ(foreign.status, 403);
    EXPECT_EQ(foreign.header("Access-Control-Allow-Origin"), "");
    std::string a = newAnonId();
    // Body and identifier are valid, so the origin alone causes the refusal.
    auto post = svc.postRaw("/api/mine/data", json{{"anonId", a}, {"kind", "tasks"}, {"data", 1}}.dump(),
                            "application/json", {{"Origin", "https://evil.example"}});
    EXPECT_EQ(post.status, 403);
    // Leaving out the CORS header would only keep a browser page from reading the reply; the write
    // itself has to be stopped, and the null shows it was.
    EXPECT_EQ(svc.getAs(a, "/api/mine/data?kind=tasks").body["data"], nullptr);
    // A request without an Origin gets no CORS header at all.
    EXPECT_EQ(svc.get("/api/nutrients?product=lumora").header("Access-Control-Allow-Origin"), "");
}

}  // namespace
}  // namespace lumora::testing
