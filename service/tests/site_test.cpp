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

// Every self-hoster names themselves in the policy texts; whatever they type is shown as text, never markup.
TEST(SitePages, PolicyTextsNameTheOperatorEscapedOrSayItIsNotSet) {
    struct Case {
        std::string name, contact;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"",
         "",
         {"运营者：（运营者名称未设置）", "联系方式：（联系方式未设置）", "再次联系：（联系方式未设置）"}},
        {"小满科技 & Co",
         "privacy@example.org",
         {"运营者：小满科技 &amp; Co", "联系方式：privacy@example.org", "再次联系：privacy@example.org"}},
        {"<script>alert(1)</script>",
         "\"><img src=x onerror=alert(1)>",
         {"运营者：&lt;script&gt;alert(1)&lt;/script&gt;",
          "联系方式：&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"}},
    };
    for (const auto& k : cases) {
        TestService svc([&](ServiceOptions& o) {
            o.operatorName = k.name;
            o.operatorContact = k.contact;
        });
        auto page = svc.get("/policy/lumora/privacy");
        ASSERT_EQ(page.status, 200);
        auto articles = svc.get("/api/docs/articles?product=lumora");
        ASSERT_EQ(articles.status, 200);
        std::string body = articles.body["articles"][1]["bodyHtml"];
        for (const auto& text : k.shown) EXPECT_NE(page.raw.find(text), std::string::npos) << text;
        EXPECT_NE(body.find(k.shown[0]), std::string::npos) << body;
        EXPECT_NE(body.find(k.shown[1]), std::string::npos) << body;
        for (const auto* raw : {&page.raw, &body}) {
            EXPECT_EQ(raw->find("{{operator"), std::string::npos);
            EXPECT_EQ(raw->find("<script"), std::string::npos);
            EXPECT_EQ(raw->find("<img"), std::string::npos);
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
