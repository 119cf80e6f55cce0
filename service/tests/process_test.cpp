#include <gtest/gtest.h>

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
    TestDatabase fixedDb, normalDb;
    // A three-character answer: random answers always have four, so K7N cannot be a lucky guess.
    auto fixed = std::make_unique<ChildService>(serviceArgs(fixedDb, {"--fixed-captcha-answer", "k7n"}));
    auto normal = std::make_unique<ChildService>(serviceArgs(normalDb));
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

}  // namespace
}  // namespace lumora::testing
