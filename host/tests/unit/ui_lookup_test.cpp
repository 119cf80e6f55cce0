#include "core/ui_lookup.h"

#include <gtest/gtest.h>

#include "core/content_type.h"
#include "test_support.h"

namespace lumora {
namespace {

const std::string kIndex = "<!doctype html><title>Lumora</title>";

class UiLookup : public ::testing::Test {
  protected:
    test::TestTable files{{
        {"/index.html", kIndex},
        {"/css/app.css", "body{margin:0}"},
        {"/js/app.js", "console.log(1)"},
        {"/help.html", "<p>help</p>"},
        {"/guide/index.html", "<p>guide</p>"},
        {"/static/图 片.png", "\x89PNG\r\n\x1a\n...."},
        {"/LICENSE", "MIT licence text"},
        {"/blob", std::string("\x89PNG\r\n\x1a\n", 8)},
        {"/empty.txt", ""},
    }};
};

TEST_F(UiLookup, AnswersFilesAndFallsBackToTheIndex) {
    struct Case {
        const char* request;
        const char* key;
    };
    const Case cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/today", "/index.html"},
        {"/today/", "/index.html"},
        {"/css/app.css", "/css/app.css"},
        {"/css/app.css/", "/css/app.css"},
        {"css/app.css", "/css/app.css"},
        {"/help", "/help.html"},
        {"/guide", "/guide/index.html"},
        {"/guide/", "/guide/index.html"},
        {"/static/%E5%9B%BE%20%E7%89%87.png", "/static/图 片.png"},
        {"/%2Fcss/app.css", "/index.html"},  // one leading "/" is dropped, not two
        {"/../index.html", "/index.html"},
        {"/css/%ZZ.css", "/index.html"},
        {"/%FF", "/index.html"},
        {"/empty.txt", "/empty.txt"},
    };
    for (const auto& c : cases) {
        auto asset = lookup_asset(files.table(), c.request);
        ASSERT_TRUE(asset.ok()) << c.request;
        EXPECT_EQ(asset->key, c.key) << c.request;
    }
}

TEST_F(UiLookup, DecompressesAndTypesTheFile) {
    auto css = lookup_asset(files.table(), "/css/app.css");
    ASSERT_TRUE(css.ok());
    EXPECT_EQ(css->bytes, "body{margin:0}");
    EXPECT_EQ(css->content_type, "text/css; charset=utf-8");
    auto page = lookup_asset(files.table(), "/today");
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page->bytes, kIndex);
    EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
    EXPECT_EQ(lookup_asset(files.table(), "/blob")->content_type, "image/png");
    EXPECT_EQ(lookup_asset(files.table(), "/LICENSE")->content_type, "text/plain; charset=utf-8");
}

TEST_F(UiLookup, OnlyAMissingIndexIsNotFound) {
    test::TestTable without_index{{{"/css/app.css", "x"}}};
    EXPECT_FALSE(lookup_asset(without_index.table(), "/").ok());
    EXPECT_FALSE(lookup_asset(without_index.table(), "/today").ok());
    EXPECT_TRUE(lookup_asset(without_index.table(), "/css/app.css").ok());
    test::TestTable empty{{}};
    EXPECT_FALSE(lookup_asset(empty.table(), "/index.html").ok());
}

TEST_F(UiLookup, ServesOnlyTheAppsOwnHost) {
    auto page = serve_app_uri(files.table(), "lumora://app/css/app.css?v=2#top", "lumora", "app");
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page->key, "/css/app.css");
    EXPECT_EQ(serve_app_uri(files.table(), "lumora://app", "lumora", "app")->key, "/index.html");
    for (const char* uri : {"lumora://evil/index.html", "lumora://app.evil/index.html", "lumora://ap/",
                            "lumora:app/index.html", "https://app/index.html", "lumora://app@evil/"}) {
        EXPECT_FALSE(serve_app_uri(files.table(), uri, "lumora", "app").ok()) << uri;
    }
}

TEST(ContentType, ByExtensionElseByBytes) {
    const std::tuple<const char*, std::string, const char*> cases[] = {
        {"/js/app.js", "", "text/javascript; charset=utf-8"},
        {"/a.JSON", "", "application/json"},
        {"/manifest.webmanifest", "", "application/manifest+json"},
        {"/icons/icon-192.png", "", "image/png"},
        {"/f.woff2", "", "font/woff2"},
        {"/noext", "GIF89a...", "image/gif"},
        {"/noext", "  <!DOCTYPE html><p>", "text/html; charset=utf-8"},
        {"/noext", std::string("\0\1\2", 3), "application/octet-stream"},
        {"/file.unknown", "plain words", "text/plain; charset=utf-8"},
    };
    for (const auto& [name, bytes, expected] : cases)
        EXPECT_EQ(content_type_for(name, bytes), expected) << name;
}

}  // namespace
}  // namespace lumora
