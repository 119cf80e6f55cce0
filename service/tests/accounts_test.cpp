/*
 * Exercises accounts, platform sign-in and rate limits through requests to a TestService that each
 * test builds for itself, with changed options where it needs a known picture answer, a
 * development identity or a small limit. An identifier from newAnonId plays an installation;
 * binding or a platform sign-in turns it into an account, and later requests check which
 * identifier comes back. The order of requests inside a test matters, because names get taken,
 * codes are used up and attempts are counted along the way.
 */
#include <gtest/gtest.h>

#include "test_support.h"

namespace lumora::testing {
namespace {

TEST(Accounts, RegisterThenSignInFromAnotherInstallation) {
    TestService svc;
    std::string home = newAnonId(), laptop = newAnonId();
    // The padded name is expected to be stored trimmed: the sign-in below uses the bare name, and
    // sync has to answer "alice".
    auto bound = svc.postAs(home, "/api/mine/bind", {{"username", "  alice  "}, {"password", "abc123"}});
    ASSERT_EQ(bound.status, 200) << bound.raw;
    auto login = svc.postAs(laptop, "/api/mine/login",
                            {{"username", "alice"}, {"password", "abc123"}, {"product", "lumora"}});
    ASSERT_EQ(login.status, 200) << login.raw;
    EXPECT_EQ(login.body["anonId"], home);  // the account's identifier replaces the laptop's
    EXPECT_EQ(login.body["numId"].get<std::string>().size(), 8u);
    EXPECT_EQ(login.body["inviteCode"].get<std::string>().size(), 6u);
    EXPECT_EQ(login.body["growth"], (json{{"points", 0}, {"level", 1}}));
    // Searches the whole reply text, so a key or value holding that word fails the test at any
    // depth of the JSON.
    EXPECT_EQ(login.raw.find("password"), std::string::npos);

    auto sync = svc.getAs(home, "/api/mine/sync");
    ASSERT_EQ(sync.status, 200);
    EXPECT_EQ(sync.body["username"], "alice");
    EXPECT_EQ(sync.body["numId"], login.body["numId"]);
    EXPECT_EQ(sync.body["wxBound"], false);
    EXPECT_EQ(sync.body["douyinBound"], false);
    EXPECT_TRUE(sync.body["createdAt"].is_number_integer());
    EXPECT_EQ(sync.body["profile"], (json{{"logo", ""}, {"title", ""}}));
}

// Here a owns the name bob, while b has to stay without an account through all the cases. The rows
// share one service and run in order, so a bind for b that went through by mistake would change
// what its later rows meet, down to the rename that expects "no account".
TEST(Accounts, RefusalsCarryTheCodesTheClientMaps) {
    TestService svc;
    std::string a = newAnonId(), b = newAnonId();
    ASSERT_EQ(svc.postAs(a, "/api/mine/bind", {{"username", "bob"}, {"password", "abc123"}}).status, 200);
    // Some rows come in pairs that separate two checks. The password abc stops at the length code,
    // while the longer abcdefg, letters without a digit, gets "invalid password". A wrong password
    // for bob and a name nobody has must give the same 401 and code, so the reply does not tell
    // which names exist.
    struct Case {
        std::string anon, path;
        json body;
        int status;
        std::string code;
    } cases[] = {
        {b, "/api/mine/bind", {{"username", "BOB"}, {"password", "abc123"}}, 409, "username taken"},
        {a, "/api/mine/bind", {{"username", "bob2"}, {"password", "abc123"}}, 409, "username already set"},
        {b, "/api/mine/bind", {{"username", "ab"}, {"password", "abc123"}}, 400, "invalid username"},
        {b, "/api/mine/bind", {{"username", "carol"}, {"password", "abc"}}, 400, "password too short"},
        {b, "/api/mine/bind", {{"username", "carol"}, {"password", "abcdefg"}}, 400, "invalid password"},
        {b, "/api/mine/bind", {{"username", "xbadwordx"}, {"password", "abc123"}}, 400, "username_blocked"},
        {b, "/api/mine/login", {{"username", "bob"}, {"password", "wrong1"}}, 401, "wrong password"},
        {b, "/api/mine/login", {{"username", "nobody"}, {"password", "abc123"}}, 401, "wrong password"},
        {a,
         "/api/mine/change-password",
         {{"currentPwd", "nope12"}, {"newPwd", "xyz789"}},
         401,
         "wrong password"},
        {a,
         "/api/mine/change-password",
         {{"currentPwd", "abc123"}, {"newPwd", "short"}},
         400,
         "password too short"},
        {b, "/api/mine/rename", {{"username", "dave"}}, 409, "no account"},
    };
    for (auto& c : cases) {
        auto r = svc.postAs(c.anon, c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.path << " " << c.body.dump() << " " << r.raw;
        EXPECT_EQ(r.body["error"], c.code) << c.path << " " << c.body.dump();
        EXPECT_TRUE(r.body["message"].is_string());
    }
    // After all the refusals bob still signs in with abc123 and gets a's identifier. So neither
    // the second bind nor the two failed password changes altered the account.
    EXPECT_EQ(svc.postAs(b, "/api/mine/login", {{"username", "bob"}, {"password", "abc123"}}).body["anonId"],
              a);
}

TEST(Accounts, RenameAndChangePassword) {
    TestService svc;
    std::string a = newAnonId(), b = newAnonId();
    ASSERT_EQ(svc.postAs(a, "/api/mine/bind", {{"username", "erin"}, {"password", "abc123"}}).status, 200);
    ASSERT_EQ(svc.postAs(b, "/api/mine/bind", {{"username", "frank"}, {"password", "abc123"}}).status, 200);
    // A refused rename must leave erin's account as it was, since the next requests go on with it.
    // The case-only change after it shows that an account's own name does not count as taken,
    // although names are compared without ASCII case.
    EXPECT_EQ(svc.postAs(a, "/api/mine/rename", {{"username", "frank"}}).body["error"], "username taken");
    EXPECT_EQ(svc.postAs(a, "/api/mine/rename", {{"username", "Erin"}}).status, 200);  // own name, new case
    ASSERT_EQ(svc.postAs(a, "/api/mine/rename", {{"username", "艾琳宝宝"}}).status, 200);
    ASSERT_EQ(
        svc.postAs(a, "/api/mine/change-password", {{"currentPwd", "abc123"}, {"newPwd", "xyz789"}}).status,
        200);
    // Three sign-ins tell the two changes apart: the new name with the old password fails, the new
    // name with the new password reaches a, and the former name fails even with the right
    // password.
    EXPECT_EQ(svc.post("/api/mine/login", {{"username", "艾琳宝宝"}, {"password", "abc123"}}).status, 401);
    EXPECT_EQ(svc.post("/api/mine/login", {{"username", "艾琳宝宝"}, {"password", "xyz789"}}).body["anonId"],
              a);
    EXPECT_EQ(svc.post("/api/mine/login", {{"username", "erin"}, {"password", "xyz789"}}).status, 401);
}

// Every picture code of these services has this answer, as with --fixed-captcha-answer.
const std::string kAnswer = "K7N2";

// Makes the answer known in advance. A test could not read it from the reply, because the markup
// does not hold it as text.
void fixCaptchaAnswer(ServiceOptions& o) {
    o.fixedCaptchaAnswer = kAnswer;
}

TEST(Accounts, PasswordResetNeedsAFreshPictureCodeAndTheAccountNumber) {
    TestService svc(fixCaptchaAnswer);
    std::string a = newAnonId();
    auto bound = svc.postAs(a, "/api/mine/bind", {{"username", "gina"}, {"password", "abc123"}});
    // numId has eight characters, so substr(4) leaves the last four: 12345678 would give 5678.
    std::string last4 = bound.body["numId"].get<std::string>().substr(4);
    // Fetches a new picture and pairs its token with the fixed answer. The checks on the markup
    // run again for each picture.
    auto captcha = [&] {
        auto c = svc.get("/api/mine/captcha");
        EXPECT_EQ(c.status, 200);
        // With start position 0, rfind can match only at the very beginning, so this asks whether
        // the text starts with "<svg".
        EXPECT_EQ(c.body["svg"].get<std::string>().rfind("<svg", 0), 0u);
        // The answer is drawn, never written into the markup.
        EXPECT_EQ(c.body["svg"].get<std::string>().find(kAnswer), std::string::npos);
        return std::make_pair(c.body["token"].get<std::string>(), kAnswer);
    };
    // Name and new password stay the same in each call, so a different outcome can come only from
    // the token, the answer or the four digits.
    auto reset = [&](const std::string& token, const std::string& answer, const std::string& l4) {
        return svc.post("/api/mine/reset-password", {{"username", "gina"},
                                                     {"numLast4", l4},
                                                     {"newPwd", "new456"},
                                                     {"captchaToken", token},
                                                     {"captchaAnswer", answer}});
    };
    auto [t1, ans1] = captcha();
    // Tokens have to differ even though the answer is the same for both pictures.
    EXPECT_EQ(captcha().first == t1, false);
    // A wrong answer uses up the token as well, which is why the steps that follow fetch a picture
    // of their own.
    EXPECT_EQ(reset(t1, "ZZZZ", last4).body["error"], "captcha invalid");
    EXPECT_EQ(reset(t1, ans1, last4).body["error"], "captcha invalid");  // one answer per picture
    auto [t2, ans2] = captcha();
    // The digits sent must be wrong, so 1111 replaces 0000 when the account number happens to end
    // in 0000. The picture answer is right this time, which moves the refusal on from the captcha
    // to the credential.
    EXPECT_EQ(reset(t2, ans2, last4 == "0000" ? "1111" : "0000").body["error"], "invalid credential");
    auto [t3, ans3] = captcha();
    // K7N2 is sent as k7n2.
    std::string lower = ans3;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(ch));
    auto ok = reset(t3, lower, last4);  // answers ignore case
    ASSERT_EQ(ok.status, 200) << ok.raw;
    EXPECT_EQ(reset(t3, ans3, last4).body["error"], "captcha invalid");  // replay
    EXPECT_EQ(svc.post("/api/mine/login", {{"username", "gina"}, {"password", "new456"}}).status, 200);
}

TEST(Accounts, PictureCodesExpire) {
    TestService svc(fixCaptchaAnswer);
    auto c = svc.get("/api/mine/captcha");
    std::string token = c.body["token"], answer = kAnswer;
    // Moves the service's time forward, so the picture ages without the test having to wait.
    svc.advanceDays(1);
    auto r = svc.post("/api/mine/reset-password", {{"username", "x"},
                                                   {"numLast4", "1234"},
                                                   {"newPwd", "abc123"},
                                                   {"captchaToken", token},
                                                   {"captchaAnswer", answer}});
    // No account is named x here, yet the error is about the picture: the captcha is judged before
    // the account is.
    EXPECT_EQ(r.body["error"], "captcha invalid");
}

TEST(PlatformSignIn, AnswersNotConfiguredWithoutAnIdentityProvider) {
    TestService svc;
    for (const char* path : {"/api/mine/wx-web-login", "/api/mine/douyin-login", "/api/mine/wx-app-login",
                             "/api/mine/wx-login", "/api/mine/douyin-mp-login"}) {
        auto r = svc.postAs(newAnonId(), path, {{"code", "abc"}, {"product", "lumora"}, {"platform", "web"}});
        EXPECT_EQ(r.status, 409) << path;
        EXPECT_EQ(r.body["error"], "not_configured");
        EXPECT_FALSE(r.body["message"].get<std::string>().empty());
    }
    // Without devIdentity the endpoint that hands out development codes is absent too.
    EXPECT_EQ(svc.get("/api/dev/identity/code?provider=wx&user=amy").status, 404);
}

TEST(PlatformSignIn, DevelopmentIdentityRunsTheWholeFlowWithFirstTimeRewards) {
    TestService svc([](ServiceOptions& o) { o.devIdentity = true; });
    // Plays the platform's consent step: it gets a code for a provider and user name, which a
    // sign-in then redeems once.
    auto code = [&](const char* provider, const char* user) {
        auto r = svc.get(std::string("/api/dev/identity/code?provider=") + provider + "&user=" + user);
        EXPECT_EQ(r.status, 200);
        return r.body["code"].get<std::string>();
    };
    std::string first = newAnonId(), second = newAnonId();
    std::string c1 = code("wx", "amy");
    auto r1 = svc.postAs(first, "/api/mine/wx-web-login",
                         {{"code", c1}, {"product", "lumora"}, {"platform", "web"}});
    ASSERT_EQ(r1.status, 200) << r1.raw;
    EXPECT_EQ(r1.body["anonId"], first);  // the installation becomes the account
    EXPECT_EQ(r1.body["wxBindReward"], 30);
    EXPECT_EQ(r1.body["growth"], (json{{"points", 30}, {"level", 1}}));
    // The sign-in above spent c1, so sending it again is refused although the same installation
    // sends it.
    EXPECT_EQ(svc.postAs(first, "/api/mine/wx-web-login", {{"code", c1}}).body["error"], "invalid_auth_code");
    EXPECT_EQ(svc.postAs(first, "/api/mine/douyin-login", {{"code", code("wx", "amy")}}).body["error"],
              "invalid_auth_code");  // a WeChat code is no Douyin code

    // The installation differs but the WeChat user is known, so the reply names the existing
    // account. The reward belongs to the first binding, and its field is left out here instead of
    // being 0.
    auto r2 = svc.postAs(second, "/api/mine/wx-web-login", {{"code", code("wx", "amy")}});
    EXPECT_EQ(r2.body["anonId"], first);  // same WeChat user, same account
    EXPECT_FALSE(r2.body.contains("wxBindReward"));

    // This account has WeChat but no Douyin binding yet, so the Douyin user joins it instead of
    // opening another. Each platform pays its own reward: 30 + 30 = 60, with nothing added by
    // amy's repeated sign-in in between.
    auto r3 =
        svc.postAs(first, "/api/mine/douyin-login", {{"code", code("dy", "amy-dy")}, {"channel", "web"}});
    EXPECT_EQ(r3.body["anonId"], first);
    EXPECT_EQ(r3.body["dyBindReward"], 30);
    EXPECT_EQ(r3.body["growth"]["points"], 60);
    auto sync = svc.getAs(first, "/api/mine/sync");
    EXPECT_EQ(sync.body["wxBound"], true);
    EXPECT_EQ(sync.body["douyinBound"], true);
    EXPECT_EQ(sync.body["wxNick"], "amy");

    // Another WeChat user on an installation already bound to WeChat gets an account of their own.
    auto r4 = svc.postAs(first, "/api/mine/wx-app-login", {{"code", code("wx", "ben")}});
    EXPECT_NE(r4.body["anonId"], first);
    // For ben this is a first binding, so the reward is paid again, to the new account.
    EXPECT_EQ(r4.body["wxBindReward"], 30);
}

TEST(RateLimits, SignInAttemptsAreLimitedPerNameAndAddress) {
    // The first number of a rule is its allowance: three attempts get their ordinary 401, and the
    // fourth, with the same body, gets 429. Failed sign-ins therefore count.
    TestService svc([](ServiceOptions& o) { o.signInRule = {3, 60'000}; });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(svc.post("/api/mine/login", {{"username", "henry"}, {"password", "abc123"}}).status, 401);
    auto limited = svc.post("/api/mine/login", {{"username", "henry"}, {"password", "abc123"}});
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.body["error"], "rate_limited");
    EXPECT_FALSE(limited.header("Retry-After").empty());
}

TEST(RateLimits, PictureCodesTextChecksAndResetsAreLimited) {
    // Each rule is made small enough to use up in a few requests. The text check and the reset
    // still get through after the captcha limit is reached, so the three are counted apart.
    TestService svc([](ServiceOptions& o) {
        o.captchaRule = {2, 60'000};
        o.textCheckRule = {2, 60'000};
        o.resetRule = {1, 60'000};
    });
    EXPECT_EQ(svc.get("/api/mine/captcha").status, 200);
    EXPECT_EQ(svc.get("/api/mine/captcha").status, 200);
    EXPECT_EQ(svc.get("/api/mine/captcha").status, 429);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(svc.post("/api/mine/text-censor", {{"text", "hi"}}).status, 200);
    EXPECT_EQ(svc.post("/api/mine/text-censor", {{"text", "hi"}}).status, 429);
    // Token "t" comes from no picture, so the first reset fails with 400. It still spends the
    // single attempt allowed, and the same body then gets 429.
    json reset{{"username", "x"},
               {"numLast4", "1234"},
               {"newPwd", "abc123"},
               {"captchaToken", "t"},
               {"captchaAnswer", "a"}};
    EXPECT_EQ(svc.post("/api/mine/reset-password", reset).status, 400);
    EXPECT_EQ(svc.post("/api/mine/reset-password", reset).status, 429);
}

}  // namespace
}  // namespace lumora::testing
