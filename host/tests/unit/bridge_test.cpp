#include "core/bridge.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support.h"

namespace lumora {
namespace {

TEST(Bridge, TokensAreFreshAndLong) {
    const auto a = make_bridge_token(), b = make_bridge_token();
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
}

TEST(Bridge, ScriptCarriesTokenAndServiceBaseAsLiterals) {
    const auto script = bridge_script("abc\"def", "lumora", "http://a.test:1\"@TOKEN@");
    EXPECT_NE(script.find(R"(const token = "abc\"def";)"), std::string::npos) << script;
    EXPECT_NE(script.find(R"(window.webkit.messageHandlers["lumora"])"), std::string::npos);
    EXPECT_NE(script.find(R"(serviceBase: "http://a.test:1\"@TOKEN@",)"), std::string::npos) << script;
    EXPECT_NE(script.find("__LUMORA_HOST__"), std::string::npos);
}

TEST(Bridge, MessagesWithoutTheTokenAreRefused) {
    const std::string token = "t0k3n";
    for (const char* json : {R"({"kind":"version"})", R"({"token":"other","kind":"version"})",
                             R"({"token":"t0k3","kind":"version"})", R"({"token":5,"kind":"version"})",
                             R"(["t0k3n"])", "not json"}) {
        EXPECT_FALSE(parse_bridge_message(json, token).ok()) << json;
    }
    EXPECT_FALSE(parse_bridge_message(R"({"token":"","kind":"version"})", "").ok());
}

TEST(Bridge, ParsesEachKind) {
    const std::string token = "t";
    auto invoke = parse_bridge_message(R"({"token":"t","kind":"invoke","command":"exit_app"})", token);
    ASSERT_TRUE(invoke.ok());
    const auto& call = std::get<bridge::Invoke>(*invoke);
    EXPECT_EQ(call.command, "exit_app");
    EXPECT_TRUE(call.args.is_object());
    auto notify = parse_bridge_message(
        R"({"token":"t","kind":"notify","title":"⏰ 起床","body":"提醒时间 07:00"})", token);
    ASSERT_TRUE(notify.ok());
    EXPECT_EQ(std::get<bridge::Notify>(*notify).title, "⏰ 起床");
    EXPECT_TRUE(std::holds_alternative<bridge::Version>(
        *parse_bridge_message(R"({"token":"t","kind":"version"})", token)));
    EXPECT_FALSE(parse_bridge_message(R"({"token":"t","kind":"invoke","command":3})", token).ok());
    EXPECT_FALSE(parse_bridge_message(R"({"token":"t","kind":"eval"})", token).ok());
}

TEST(Bridge, OpensOnlyWebAddressesAndExistingFiles) {
    test::TempFolder temp;
    const auto file = temp.path() / "a b.txt";
    { std::ofstream(file) << "x"; }
    EXPECT_TRUE(std::holds_alternative<WebAddress>(*classify_open_target("https://example.test/a?b=1")));
    EXPECT_TRUE(std::holds_alternative<WebAddress>(*classify_open_target("HTTP://127.0.0.1:8787/")));
    EXPECT_TRUE(std::holds_alternative<std::filesystem::path>(*classify_open_target(file.string())));
    for (const std::string target :
         {std::string(""), std::string("file:///etc/passwd"), std::string("javascript:alert(1)"),
          std::string("smb://host/share"), (temp.path() / "missing.txt").string(),
          std::string("relative.txt"), std::string("https://a.test/\nx"), std::string("https://a.test/ x"),
          std::string("--help")}) {
        EXPECT_FALSE(classify_open_target(target).ok()) << target;
    }
}

TEST(Bridge, AppAddressesAreExactlyTheOrigin) {
    EXPECT_TRUE(is_app_address("lumora://app/index.html", "lumora://app"));
    EXPECT_TRUE(is_app_address("lumora://app/", "lumora://app"));
    EXPECT_FALSE(is_app_address("lumora://app.evil/", "lumora://app"));
    EXPECT_FALSE(is_app_address("lumora://app", "lumora://app"));
    EXPECT_FALSE(is_app_address("http://127.0.0.1/", "lumora://app"));
}

}  // namespace
}  // namespace lumora
