/*
 * Checks the catalogue endpoints, their caching and compression, the update check and the errors
 * at start-up. Tests that start a TestService expect identifiers, counts and versions from its
 * fixture content, so a change to the fixture has to be matched here. The start-up test calls
 * Service::create itself on folders it fills step by step, because there the wanted result is
 * mostly an error text instead of a running service.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace lumora::testing {
namespace {

TEST(Catalogue, RecipesComeInFileOrderWithStatsAndWithoutRepeatedIds) {
    TestService svc;
    auto r = svc.get("/api/recipes?product=lumora", {{"x-anon-id", newAnonId()}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["ok"], true);
    std::vector<std::string> ids;
    // Collected in reply order, so the one comparison below checks order, completeness and repeats
    // together.
    for (auto& rec : r.body["list"]) ids.push_back(rec["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"b1", "b2", "d1", "d2"}));
    EXPECT_EQ(r.body["list"][2]["name"], "番茄炒蛋");  // the first d1 wins
    // Counts only the recipes that were kept: 2 + 2 = 4, without the repeated d1.
    EXPECT_EQ(r.body["stats"], (json{{"total", {{"all", 4}, {"breakfast", 2}, {"dinner", 2}}}}));
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
}

TEST(Catalogue, NutrientsIngredientsArticlesAndNotifications) {
    TestService svc;
    auto n = svc.get("/api/nutrients?product=lumora");
    ASSERT_EQ(n.status, 200);
    EXPECT_EQ(n.body["data"]["番茄"]["kcal"], 19);
    auto i = svc.get("/api/ingredients?product=lumora");
    ASSERT_EQ(i.status, 200);
    EXPECT_EQ(i.body["list"].size(), 2u);
    EXPECT_EQ(i.body["list"][0]["alias"][0], "西红柿");
    auto a = svc.get("/api/docs/articles?product=lumora");
    ASSERT_EQ(a.status, 200);
    ASSERT_EQ(a.body["articles"].size(), 3u);
    EXPECT_EQ(a.body["articles"][1]["slug"], "privacy");
    EXPECT_EQ(a.body["articles"][1]["updatedAt"], "2026-01-06");
    auto list = svc.get("/api/notifications?anonId=" + newAnonId() + "&product=lumora");
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(list.body["list"].size(), 3u);
    // Comparing the whole object also fails on an extra field, not just on a wrong value.
    EXPECT_EQ(list.body["list"][0],
              (json{{"id", "n1"}, {"title", "欢迎使用"}, {"content", "这是第一条通知。"}}));
    EXPECT_EQ(svc.get("/api/notifications?anonId=bad&product=lumora").status, 400);
    EXPECT_EQ(svc.get("/api/recipes?product=other").status, 404);
}

TEST(Catalogue, EtagAnswers304AndCompressionFollowsAcceptEncoding) {
    TestService svc;
    auto plain = svc.get("/api/recipes?product=lumora");
    std::string etag = plain.header("ETag");
    ASSERT_FALSE(etag.empty());
    // Sending the tag back says the client already holds this content, so the answer is 304
    // without a body. A different tag gets the full reply again.
    auto again = svc.get("/api/recipes?product=lumora", {{"If-None-Match", etag}});
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.raw.empty());
    EXPECT_EQ(svc.get("/api/recipes?product=lumora", {{"If-None-Match", "\"other\""}}).status, 200);

    for (const char* enc : {"br", "gzip"}) {
        httplib::Client c("127.0.0.1", svc.port());  // decompresses on its own
        auto r = c.Get("/api/recipes?product=lumora", {{"Accept-Encoding", enc}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->get_header_value("Content-Encoding"), enc);
        EXPECT_EQ(r->body, plain.raw) << enc;
        httplib::Client raw("127.0.0.1", svc.port());
        // Keeps the compressed bytes as they arrive. The first client would show the full length,
        // so only this one can prove that the transfer got smaller.
        raw.set_decompress(false);
        auto z = raw.Get("/api/recipes?product=lumora", {{"Accept-Encoding", enc}});
        EXPECT_LT(z->body.size(), plain.raw.size());
    }
}

TEST(UpdateCheck, ComparesVersionsPerPlatform) {
    TestService svc;
    auto check = [&](const char* platform, const char* version) {
        return svc.post("/api/update/check",
                        {{"product", "lumora"}, {"platform", platform}, {"currentVersion", version}});
    };
    // 1.4.0 against 1.10.0 needs a comparison by number: as text, "1.10.0" sorts before "1.4.0"
    // and no update would be offered.
    auto r = check("deskhost", "1.4.0");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["hasUpdate"], true);
    EXPECT_EQ(r.body["version"], "1.10.0");
    EXPECT_EQ(r.body["notes"], "修复若干问题\n提升速度");
    EXPECT_EQ(r.body["forceUpdate"], false);
    EXPECT_FALSE(r.body["url"].get<std::string>().empty());
    EXPECT_EQ(check("deskhost", "1.10.0").body["hasUpdate"], false);
    // What follows the plus sign is build metadata and does not make a version newer or older, so
    // this equals 1.10.0.
    EXPECT_EQ(check("windows", "1.10.0+abc").body["hasUpdate"], false);
    EXPECT_EQ(check("deskhost", "1.10.1").body["hasUpdate"], false);
    // The same 1.4.0 that has an update on deskhost is current on android, so each platform is
    // compared with its own release. One step lower, 1.3.9 must update.
    EXPECT_EQ(check("android", "1.4.0").body["hasUpdate"], false);
    EXPECT_EQ(check("android", "1.3.9").body["forceUpdate"], true);
    EXPECT_EQ(check("web", "1.0.0").body["hasUpdate"], false);
    EXPECT_EQ(check("deskhost", "not-a-version").status, 400);
    EXPECT_EQ(svc.post("/api/update/check", {{"platform", "deskhost"}}).status, 400);

    // The desktop program's build follows the system its web view names; the fixture lists no Linux build.
    const std::pair<const char*, bool> agents[] = {
        {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 "
         "Safari/605.1.15",
         false},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 "
         "Safari/537.36",
         true},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko)", false},
    };
    // Product, platform and version stay the same, so the User-Agent alone decides whether a build
    // is offered.
    for (auto [agent, offered] : agents) {
        auto reply = svc.post("/api/update/check",
                              {{"product", "lumora"}, {"platform", "deskhost"}, {"currentVersion", "1.4.0"}},
                              {{"User-Agent", agent}});
        EXPECT_EQ(reply.body["hasUpdate"], offered) << agent;
    }
}

TEST(Startup, FailsClearlyOnMissingOrBrokenContent) {
    TempDir dir;
    // Gives the error text when creation fails and an empty string when it succeeds, so one helper
    // serves both kinds of check.
    auto tryStart = [&](const std::string& data) {
        ServiceOptions o = testOptions(dir.path + "/x.db");
        o.dataDir = data;
        std::string error;
        auto s = http::Service::create(o, error);
        return s ? std::string() : error;
    };
    std::filesystem::create_directories(dir.path + "/empty");
    EXPECT_NE(tryStart(dir.path + "/empty").find("recipes"), std::string::npos);
    std::filesystem::create_directories(dir.path + "/broken");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // tryStart reads it.
    std::ofstream(dir.path + "/broken/recipes.json") << "[{\"id\": \"a\"},";
    EXPECT_NE(tryStart(dir.path + "/broken").find("recipes.json: not valid JSON"), std::string::npos);
    std::ofstream(dir.path + "/broken/recipes.json", std::ios::trunc) << "[{\"id\": 5}]";
    EXPECT_NE(tryStart(dir.path + "/broken").find("must be text"), std::string::npos);
    // An empty list is valid as recipes, which leaves features.json as the file to complain about.
    // Removing that file then lets the same folder start.
    std::ofstream(dir.path + "/broken/recipes.json", std::ios::trunc) << "[]";
    std::ofstream(dir.path + "/broken/features.json") << "{}";
    EXPECT_NE(tryStart(dir.path + "/broken").find("features.json"), std::string::npos);
    std::filesystem::remove(dir.path + "/broken/features.json");
    EXPECT_EQ(tryStart(dir.path + "/broken"), "");  // optional files may be missing
    // A folder that is absent gets a message of its own, unlike the empty one above, whose error
    // names the recipes.
    EXPECT_NE(tryStart(dir.path + "/nowhere").find("does not exist"), std::string::npos);
}

}  // namespace
}  // namespace lumora::testing
