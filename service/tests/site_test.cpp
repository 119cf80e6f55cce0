#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace lumora::testing {
namespace {

TEST(SitePages, PolicyAndFeedbackPagesUnderTheConfiguredPrefix) {
    for (std::string prefix : {"", "/site"}) {
        TestService svc([&](ServiceOptions& o) { o.sitePrefix = prefix; });
        for (auto [path, marker] : {std::pair{"/policy/lumora/terms", "terms page"},
                                    std::pair{"/policy/lumora/privacy", "privacy page"},
                                    std::pair{"/policy/lumora/minor-statement", "minor-statement page"},
                                    std::pair{"/feedback", "feedback page"}}) {
            auto r = svc.get(prefix + path);
            EXPECT_EQ(r.status, 200) << prefix << path;
            EXPECT_NE(r.raw.find(marker), std::string::npos);
            EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
        }
        if (!prefix.empty()) {
            EXPECT_EQ(svc.get("/policy/lumora/terms").status, 404);
        }
    }
}

TEST(SitePages, DouyinCallbackPostsTheCodeOnlyToAllowedOriginsAndEscapesInput) {
    TestService svc;
    auto r = svc.get("/api/douyin/callback?code=%3C%2Fscript%3E%3Cscript%3Ealert(1)&state=login.f.abc");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.raw.find("</script><script>alert"), std::string::npos);
    EXPECT_NE(r.raw.find("\\u003c/script\\u003e"), std::string::npos);
    EXPECT_NE(r.raw.find("lumora-douyin-code"), std::string::npos);
    EXPECT_NE(r.raw.find("login.f.abc"), std::string::npos);
    EXPECT_NE(r.raw.find("\"lumora://app\""), std::string::npos);
    EXPECT_EQ(r.raw.find("\"*\""), std::string::npos);
    EXPECT_NE(r.header("Content-Security-Policy").find("nonce-"), std::string::npos);
    auto none = svc.get("/api/douyin/callback?state=s1");
    EXPECT_NE(none.raw.find("lumora-douyin-error"), std::string::npos);
    EXPECT_NE(none.raw.find("no_code"), std::string::npos);
}

TEST(WebEdition, ServesFilesWithHistoryFallbackAndNoTraversal) {
    TempDir root;
    std::filesystem::create_directories(root.path + "/assets");
    std::ofstream(root.path + "/index.html") << "<!doctype html><title>Lumora</title>";
    std::ofstream(root.path + "/assets/app.js") << "console.log('hi');";
    std::ofstream(root.path + "/assets/app.css") << "body{}";
    TestService svc([&](ServiceOptions& o) { o.webRoot = root.path; });

    auto index = svc.get("/");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.header("Content-Type"), "text/html; charset=utf-8");
    auto js = svc.get("/assets/app.js");
    EXPECT_EQ(js.raw, "console.log('hi');");
    EXPECT_EQ(js.header("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(svc.get("/assets/app.css").header("Content-Type"), "text/css; charset=utf-8");
    auto route = svc.get("/pages/today/index");
    EXPECT_EQ(route.status, 200);
    EXPECT_EQ(route.raw, index.raw);
    EXPECT_EQ(svc.get("/assets/missing.js").status, 404);
    EXPECT_EQ(svc.get("/api/not-a-route").status, 404);
    EXPECT_EQ(svc.get("/api/not-a-route").body["error"], "not_found");
    EXPECT_EQ(svc.get("/assets/app.js", {{"If-None-Match", js.header("ETag")}}).status, 304);
    for (const char* evil : {"/../../etc/passwd", "/assets/%2e%2e/%2e%2e/etc/passwd", "/%2e%2e/etc/passwd"}) {
        auto r = svc.get(evil);
        EXPECT_GE(r.status, 400) << evil;
        EXPECT_EQ(r.raw.find("root:"), std::string::npos) << evil;
    }
}

}  // namespace
}  // namespace lumora::testing
