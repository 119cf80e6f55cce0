/*
 * Drives a running service through its HTTP calls and checks what it stores, returns and refuses
 * for cloud copies, accounts and profiles. Each test starts a TestService, makes one or two
 * identifiers with newAnonId, and confirms a write by reading it back with a later call rather
 * than by its status alone. Tests about restarts create a TestDatabase first and run two services
 * on it, one after the other, so the second sees only what was stored. The schema test also opens
 * the database directly, to read and change its version.
 */
#include <gtest/gtest.h>

#include "store/storage.h"
#include "test_support.h"

namespace lumora::testing {
namespace {

// Both schedules are arrays of one entry that differ in the time only, so comparing whole arrays
// catches a service that appends or merges: that would give two entries, or still 07:00, instead
// of just the 07:30 one.
TEST(CloudData, EachKindKeepsTheLastWrite) {
    TestService svc;
    std::string a = newAnonId();
    EXPECT_EQ(svc.getAs(a, "/api/mine/data?kind=schedule").body["data"], nullptr);  // nothing yet
    json first = json::array({{{"time", "07:00"}, {"text", "起床"}}});
    ASSERT_EQ(svc.postAs(a, "/api/mine/data", {{"kind", "schedule"}, {"data", first}, {"product", "lumora"}})
                  .status,
              200);
    EXPECT_EQ(svc.getAs(a, "/api/mine/data?kind=schedule").body["data"], first);
    json second = json::array({{{"time", "07:30"}, {"text", "起床"}}});
    ASSERT_EQ(svc.postAs(a, "/api/mine/data", {{"kind", "schedule"}, {"data", second}}).status, 200);
    EXPECT_EQ(svc.getAs(a, "/api/mine/data?kind=schedule").body["data"], second);
    // An explicit null is a valid value and answers 200, while a body without any data member is
    // refused further down. Reading null back looks the same as a kind that was never written, as
    // the tasks read shows.
    ASSERT_EQ(svc.postAs(a, "/api/mine/data", {{"kind", "companion"}, {"data", nullptr}}).status, 200);
    EXPECT_EQ(svc.getAs(a, "/api/mine/data?kind=companion").body["data"], nullptr);
    EXPECT_EQ(svc.getAs(a, "/api/mine/data?kind=tasks").body["data"], nullptr);

    EXPECT_EQ(svc.postAs(a, "/api/mine/data", {{"kind", "mine"}, {"data", 1}}).body["error"], "invalid kind");
    // Reads check the kind as writes do: a name with a path in it is refused, not reduced to
    // schedule.
    EXPECT_EQ(svc.getAs(a, "/api/mine/data?kind=../schedule").status, 400);
    EXPECT_EQ(svc.postAs(a, "/api/mine/data", {{"kind", "tasks"}}).status, 400);  // no data member
}

TEST(CloudData, IdentifiersOnlyReachTheirOwnData) {
    TestService svc;
    std::string a = newAnonId(), b = newAnonId();
    ASSERT_EQ(svc.postAs(a, "/api/mine/data", {{"kind", "tasks"}, {"data", {{"secret", 1}}}}).status, 200);
    // The other identifier gets 200-style null data, not an error, so the reply does not tell that
    // a has something stored.
    EXPECT_EQ(svc.getAs(b, "/api/mine/data?kind=tasks").body["data"], nullptr);
    // Header and body naming different identifiers: refused, nothing written.
    auto mixed =
        svc.post("/api/mine/data", {{"anonId", a}, {"kind", "tasks"}, {"data", 2}}, {{"x-anon-id", b}});
    EXPECT_EQ(mixed.status, 403);
    EXPECT_EQ(mixed.body["error"], "anon_mismatch");
    // The mismatch rule holds for reads too, with the second identifier in the query instead of
    // the body.
    EXPECT_EQ(svc.get("/api/mine/data?kind=tasks&anonId=" + a, {{"x-anon-id", b}}).status, 403);
    // Still the first value and not 2, which shows that the 403 came before the write. The extra
    // parentheses are needed because the preprocessor would otherwise split the macro's arguments
    // at the comma inside the braces.
    EXPECT_EQ(svc.getAs(a, "/api/mine/data?kind=tasks").body["data"], (json{{"secret", 1}}));
    EXPECT_EQ(svc.get("/api/mine/data?kind=tasks").status, 401);  // no identifier at all
    // A badly formed identifier answers 400, as opposed to 401 for none and 403 for two that
    // differ.
    EXPECT_EQ(svc.getAs("abcdefgh", "/api/mine/data?kind=tasks").status, 400);
    EXPECT_EQ(svc.getAs("ABCDEFG0", "/api/mine/data?kind=tasks").status, 400);  // 0 is not in the alphabet
}

TEST(CloudData, SizeLimits) {
    TestService svc;
    std::string a = newAnonId();
    std::string big(3 << 20, 'x');  // 3 MiB: above the general limit, below the cloud-copy limit
    auto ok = svc.postAs(a, "/api/mine/data", {{"kind", "planLogs"}, {"data", big}});
    EXPECT_EQ(ok.status, 200) << ok.raw;
    EXPECT_EQ(svc.getAs(a, "/api/mine/data?kind=planLogs").body["data"].get<std::string>().size(),
              big.size());
    // 5 MiB is 5,242,880 bytes, over the limit that the 3,145,728 bytes above stayed under. The
    // refusal must still carry a JSON object, so that clients can parse it like other errors.
    auto tooBig =
        svc.postAs(a, "/api/mine/data", {{"kind", "planLogs"}, {"data", std::string(5 << 20, 'y')}});
    EXPECT_EQ(tooBig.status, 413);
    EXPECT_TRUE(tooBig.body.is_object());
    EXPECT_EQ(svc.postAs(a, "/api/mine/profile", {{"title", big}}).status, 413);  // other calls: 1 MiB
    // The refused upload must leave the earlier copy whole: the size is still that of the 3 MiB
    // text, neither empty nor cut short.
    EXPECT_EQ(svc.getAs(a, "/api/mine/data?kind=planLogs").body["data"].get<std::string>().size(),
              big.size());
}

TEST(CloudData, SurvivesARestart) {
    // Declared outside the inner block so that it outlives the first service. That service has to
    // be gone before the second one opens the same database.
    TestDatabase db;
    std::string a = newAnonId();
    {
        TestService svc({}, db.target());
        ASSERT_EQ(svc.postAs(a, "/api/mine/data", {{"kind", "profile"}, {"data", {{"name", "小明"}}}}).status,
                  200);
        ASSERT_EQ(svc.postAs(a, "/api/mine/bind", {{"username", "kate"}, {"password", "abc123"}}).status,
                  200);
        ASSERT_EQ(svc.postAs(a, "/api/mine/share", json::object()).status, 200);
    }
    TestService again({}, db.target());
    EXPECT_EQ(again.getAs(a, "/api/mine/data?kind=profile").body["data"]["name"], "小明");
    // Signing in by name and password, without an identifier, shows that the binding was kept as
    // well. The 20 points are the total that the calls in the block above left behind.
    EXPECT_EQ(again.post("/api/mine/login", {{"username", "kate"}, {"password", "abc123"}})
                  .body["growth"]["points"],
              20);
}

// Both identifiers get the same data and feedback, but only a is deleted; b is the control that
// shows the deletion did not reach too far.
TEST(Accounts, DeletionRemovesEverythingOfThatIdentifierOnly) {
    TestService svc([](ServiceOptions& o) { o.devIdentity = true; });
    std::string a = newAnonId(), b = newAnonId();
    for (auto& id : {a, b}) {
        // The JSON library turns a braced list into an object only when each item is a pair
        // starting with a string. So {1, 2} becomes the array [1,2], while the outer list becomes
        // an object.
        ASSERT_EQ(svc.postAs(id, "/api/mine/data", {{"kind", "tasks"}, {"data", {1, 2}}}).status, 200);
        ASSERT_EQ(svc.post("/api/feedback", {{"content", "反馈内容"}, {"anonId", id}}).status, 200);
    }
    ASSERT_EQ(svc.postAs(a, "/api/mine/bind", {{"username", "leo"}, {"password", "abc123"}}).status, 200);
    ASSERT_EQ(svc.postAs(a, "/api/mine/features/vote", {{"featureId", "print"}}).status, 200);
    // The installation may remember a name that was changed elsewhere; the identifier alone decides.
    ASSERT_EQ(svc.postAs(a, "/api/mine/delete-account", {{"username", "old-name"}}).status, 200);

    EXPECT_EQ(svc.getAs(a, "/api/mine/data?kind=tasks").status, 410);
    EXPECT_EQ(svc.getAs(a, "/api/mine/feedback/last").status, 410);
    // Signing in names no identifier, so the answer is the 401 of an unknown name and not 410.
    EXPECT_EQ(svc.post("/api/mine/login", {{"username", "leo"}, {"password", "abc123"}}).status, 401);
    // The vote cast above is taken back with the account. The entry is found by position, so a
    // change in the order of the features would make this look at another one.
    EXPECT_EQ(svc.get("/api/mine/features").body["features"][2]["votes"], 0);
    EXPECT_EQ(svc.getAs(b, "/api/mine/data?kind=tasks").body["data"], json({1, 2}));
    EXPECT_TRUE(svc.getAs(b, "/api/mine/feedback/last").body.contains("feedback"));
    // The name is free again.
    EXPECT_EQ(svc.postAs(b, "/api/mine/bind", {{"username", "leo"}, {"password", "abc123"}}).status, 200);
}

// Another computer still signed in to a deleted account must learn that it ended, and must not bring it
// back: every call that names the identifier answers 410 "account_deleted", stores nothing and makes no row,
// also after a restart of the service.
TEST(Accounts, ADeletedIdentifierStaysDeletedOnEveryCall) {
    TestDatabase db;
    std::string gone = newAnonId(), other = newAnonId();
    {
        // This first service only deletes the account. The calls below go to a second one on the
        // same database, so their 410 has to come from stored state and not from memory.
        TestService svc([](ServiceOptions& o) { o.devIdentity = true; }, db.target());
        ASSERT_EQ(svc.postAs(gone, "/api/mine/bind", {{"username", "nora"}, {"password", "abc123"}}).status,
                  200);
        ASSERT_EQ(svc.postAs(gone, "/api/mine/delete-account", {{"username", "nora"}}).status, 200);
        // Deleting again (the other computer does the same) still answers ok.
        EXPECT_EQ(svc.postAs(gone, "/api/mine/delete-account", {{"username", ""}}).status, 200);
    }
    TestService svc([](ServiceOptions& o) { o.devIdentity = true; }, db.target());
    // Gets a sign-in code for a made-up wx user from the development endpoint, so the wx sign-in
    // can be tried without the real provider. It is called anew for each sign-in.
    auto devCode = [&](const std::string& subject) {
        return svc.get("/api/dev/identity/code?provider=wx&user=" + subject).body["code"];
    };
    struct Call {
        const char* path;
        json body;  // null: a GET
    } calls[] = {
        {"/api/mine/sync", nullptr},
        {"/api/mine/data?kind=tasks", nullptr},
        {"/api/mine/feedback/last", nullptr},
        {"/api/mine/data", {{"kind", "tasks"}, {"data", {1, 2}}, {"product", "lumora"}}},
        {"/api/mine/profile", {{"logo", ""}, {"title", "家"}}},
        {"/api/mine/set-personalize", {{"personalRec", false}}},
        {"/api/mine/bind", {{"username", "nora2"}, {"password", "abc123"}}},
        {"/api/mine/rename", {{"username", "nora3"}}},
        {"/api/mine/change-password", {{"currentPwd", "abc123"}, {"newPwd", "xyz789"}}},
        {"/api/mine/share", json::object()},
        {"/api/mine/review", json::object()},
        {"/api/mine/invite", {{"code", "ABCDEF"}}},
        {"/api/mine/features/vote", {{"featureId", "print"}}},
        {"/api/feedback", {{"content", "还在吗"}}},
        {"/api/mine/wx-web-login", {{"code", devCode("wxnora")}, {"platform", "web"}}},
    };
    for (auto& c : calls) {
        // json::object() is empty but not null, so share and review are still sent as POST.
        auto r = c.body.is_null() ? svc.getAs(gone, c.path) : svc.postAs(gone, c.path, c.body);
        EXPECT_EQ(r.status, 410) << c.path << " " << r.raw;
        EXPECT_EQ(r.body["error"], "account_deleted") << c.path;
        EXPECT_EQ(r.body["message"], "该账号已注销") << c.path;
    }
    // Nothing was stored and no row came back: the sign-in table shows the name free, the wx identity
    // unbound, and the identifier still answers 410.
    EXPECT_EQ(svc.post("/api/mine/login", {{"username", "nora2"}, {"password", "abc123"}}).status, 401);
    // Uses a new code for the same wx user as in the loop. Had the refused sign-in tied that user
    // to the deleted identifier, this one could not come back as other.
    auto wx = svc.postAs(other, "/api/mine/wx-web-login", {{"code", devCode("wxnora")}, {"platform", "web"}});
    ASSERT_EQ(wx.status, 200) << wx.raw;
    EXPECT_EQ(wx.body["anonId"], other);
    EXPECT_EQ(svc.getAs(gone, "/api/mine/sync").status, 410);
    // Other identifiers carry on as before.
    EXPECT_EQ(svc.postAs(other, "/api/mine/data", {{"kind", "tasks"}, {"data", {3}}}).status, 200);
    EXPECT_EQ(svc.getAs(other, "/api/mine/data?kind=tasks").body["data"], json({3}));
}

TEST(Profile, PersonalisationAndTextCheck) {
    TestService svc;
    std::string a = newAnonId();
    std::string logo = "data:image/jpeg;base64," + std::string(100, 'A');
    ASSERT_EQ(
        svc.postAs(a, "/api/mine/profile", {{"logo", logo}, {"title", "小明的家"}, {"product", "lumora"}})
            .status,
        200);
    // The whole object is compared, so the product member sent along must not end up in the
    // profile.
    EXPECT_EQ(svc.getAs(a, "/api/mine/sync").body["profile"], (json{{"logo", logo}, {"title", "小明的家"}}));
    // Four characters passed above and six are refused here.
    EXPECT_EQ(svc.postAs(a, "/api/mine/profile", {{"logo", ""}, {"title", "六个字的标题"}}).status, 400);
    EXPECT_EQ(svc.postAs(a, "/api/mine/profile", {{"logo", "javascript:alert(1)"}, {"title", ""}}).status,
              400);
    // Short enough to pass the length check, so the refusal comes from the word check, which has
    // an error text of its own.
    EXPECT_EQ(svc.postAs(a, "/api/mine/profile", {{"title", "坏词"}}).body["error"], "title_blocked");

    EXPECT_EQ(svc.postAs(a, "/api/mine/set-personalize", {{"personalRec", false}}).status, 200);
    EXPECT_EQ(svc.getAs(a, "/api/mine/sync").body["personalRec"], false);
    EXPECT_EQ(svc.postAs(a, "/api/mine/set-personalize", {{"personalRec", "no"}}).status, 400);

    // The word is found although its letters and hyphen are full-width forms. A hit is a normal
    // answer with ok true, not an error.
    EXPECT_EQ(
        svc.postAs(a, "/api/mine/text-censor", {{"text", "这是 Ｂａｄ－ｗｏｒｄ 吗"}, {"product", "lumora"}})
            .body,
        (json{{"ok", true}, {"hit", true}}));
    EXPECT_EQ(svc.postAs(a, "/api/mine/text-censor", {{"text", "阅读《西游记》"}}).body["hit"], false);
}

}  // namespace
}  // namespace lumora::testing

namespace lumora::testing {
namespace {

// A service is started and stopped once just to create the schema; the version is then read,
// raised and tried again.
TEST(Store, MigratesToTheCurrentSchemaAndRefusesANewerOne) {
    TestDatabase db;
    { TestService svc({}, db.target()); }
    {
        auto storage = db.open();
        // Has to be raised together with the schema version.
        EXPECT_EQ(storage->schemaVersion(), 5);
        // The return leaves only the lambda: the journal mode is a SQLite matter, and the test
        // goes on for both databases.
        storage->read([&](store::Session& s) {
            if (db.postgres()) return;
            auto mode = s.prepare("PRAGMA journal_mode");
            ASSERT_TRUE(mode.step());
            EXPECT_EQ(mode.text(0), "wal");
        });
        storage->write([&](store::Session& s) {
            // PostgreSQL keeps the version in a table, SQLite in its user_version field. 99 stands
            // for any version above the current one.
            s.prepare(db.postgres() ? "UPDATE lumora_schema SET version=99" : "PRAGMA user_version=99").run();
            return true;
        });
    }
    // The storage handle is closed by now. Creation must fail and explain itself through the error
    // text instead of opening the database.
    ServiceOptions o = testOptions(db.target());
    std::string error;
    EXPECT_FALSE(http::Service::create(o, error));
    EXPECT_NE(error.find("newer"), std::string::npos);
}

}  // namespace
}  // namespace lumora::testing
