/*
 * Checks the service's building blocks by calling them directly, without starting a service:
 * version comparison, the word filter, option parsing, password rules, the captcha picture, static
 * file paths and caching, address grouping and encoding choice. Most tests walk a table of inputs
 * and print the failing one, so a new case is usually one more row. The option tests feed a
 * made-up command line to the parser and also set environment variables, which belong to the whole
 * process and must be unset again before other tests parse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "config.h"
#include "domain/captcha.h"
#include "domain/content.h"
#include "domain/password.h"
#include "domain/text_check.h"
#include "domain/versions.h"
#include "http/compression.h"
#include "http/message.h"
#include "http/static_files.h"
#include "test_support.h"

namespace lumora {
namespace {

// Parses both sides first, so a malformed case is reported with its text. The result is 1, 0 or -1
// for a above, equal to or below b.
int cmp(const char* a, const char* b) {
    auto x = domain::parseVersion(a), y = domain::parseVersion(b);
    EXPECT_TRUE(x && y) << a << " " << b;
    return domain::compareVersions(*x, *y);
}

// Parts compare as numbers: 1.10.0 is above 1.9.9 because 10 is greater than 9, though as text "1"
// sorts before "9". The same holds inside a pre-release tag, where beta.2 is below beta.10. A
// missing part counts as zero, a leading v and a +build suffix change nothing, and a pre-release
// sorts below its release.
TEST(Versions, ComparesNumericallyPartByPart) {
    struct Case {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"1.10.0", "1.9.9", 1},
        {"1.4", "1.4.0", 0},
        {"v1.4.0", "1.4.0", 0},
        {"1.4.0+2da2a90", "1.4.0", 0},
        {"1.4.0-beta.2", "1.4.0", -1},
        {"1.4.0-beta.2", "1.4.0-beta.10", -1},
        {"1.4.0-alpha", "1.4.0-beta", -1},
        {"2.0.0", "10.0.0", -1},
        {"1.4.1", "1.4.0", 1},
    };
    for (auto& c : cases) EXPECT_EQ(cmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(Versions, RejectsWhatIsNotAVersion) {
    // Empty parts, a fifth part, a dangling hyphen and letters are all refused, as is a number too
    // large for 32 bits.
    for (const char* bad : {"", "abc", "1..2", "1.2.", "1.2.3.4.5", "1.-2", "1.2-", "1.2.x", "99999999999.1"})
        EXPECT_FALSE(domain::parseVersion(bad)) << bad;
}

TEST(TextCheck, MatchesAcrossCaseWidthBlanksAndPunctuation) {
    // One entry per line: surrounding blanks are trimmed, while empty lines and lines starting
    // with # are skipped, which leaves two entries.
    domain::TextChecker words("# comment\nbadword\n  坏词  \n\n#badcomment\n");
    EXPECT_EQ(words.size(), 2u);
    // Letter case, full-width letters and separators between characters do not hide a word, nor
    // does being embedded in a longer one.
    for (const char* hit :
         {"badword", "BadWord", "ｂａｄｗｏｒｄ", "b a d-w.o_r d", "有个坏 词呢", "坏，词", "xxBADWORDxx"})
        EXPECT_TRUE(words.hits(hit)) << hit;
    // A part of an entry is not a hit, and the text of a comment line must not have become an
    // entry.
    for (const char* pass : {"", "bad", "good word", "坏", "badcomment", "comment"})
        EXPECT_FALSE(words.hits(pass)) << pass;
}

TEST(TextCheck, AnOccurrenceInsideAnAllowedPhraseIsNoHitAndAnyOtherIs) {
    // The first field is the refused word, and the fields after each ~ are phrases in which it is
    // allowed. 无关 does not contain the word, so it excuses nothing, as 无关坏词 shows below.
    domain::TextChecker words("坏词 ~ 不坏词 ~ 坏词典 ~ 无关\nabc ~ xabcx\n");
    EXPECT_EQ(words.size(), 2u);
    for (const char* pass : {"不坏词", "不 坏，词", "一本坏词典", "xabcx", "XABCX!"})
        EXPECT_FALSE(words.hits(pass)) << pass;
    // Each occurrence is judged by itself: in 不坏词，坏词 the first is covered by its phrase and the
    // second still counts. xabc and abcx each hold only part of the allowed xabcx.
    for (const char* hit : {"坏词", "不坏词，坏词", "坏词不坏词", "xabc", "abcx", "无关坏词"})
        EXPECT_TRUE(words.hits(hit)) << hit;
}

// The shipped list keeps swearing out without refusing what parents write every day.
TEST(TextCheck, ShippedListRefusesSwearingButNotOrdinarySentences) {
    auto file = domain::readFile(std::string(LUMORA_SHIPPED_DATA_DIR) + "/words.txt");
    ASSERT_TRUE(file) << LUMORA_SHIPPED_DATA_DIR;
    domain::TextChecker words(*file);
    // Here 他妈的 is the plain possessive "his mother's", as in a gift for his mother or his mother's
    // name.
    for (const char* pass : {"给他妈的礼物", "他妈妈做的饭", "送他妈的生日蛋糕", "小明和他妈的合影",
                             "跟他妈的约定", "帮他妈的忙", "陪他妈的时间太少了", "他妈的名字叫李红",
                             "给你妈的礼物准备好了", "其他妈妈的孩子也来了"})
        EXPECT_FALSE(words.hits(pass)) << pass;
    // The same characters used as a curse must be refused, even when the sentence also holds an
    // innocent use.
    for (const char* hit :
         {"你他妈的", "他妈的烦死了", "真他妈的好笑", "他 妈 的，又下雨", "去你妈的", "他是个傻逼", "操你妈",
          "给他妈的礼物，你他妈的别动", "他妈的，给他妈的礼物呢", "我要打死你"})
        EXPECT_TRUE(words.hits(hit)) << hit;
}

TEST(Options, OperatorNameAndContactComeFromFlagsOrTheEnvironment) {
    auto parse = [](std::vector<std::string> args, ServiceOptions& o, std::string& message) {
        // The parser expects argv as main gets it, with the program name in first place.
        args.insert(args.begin(), "lumora-service");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return parseOptions(static_cast<int>(argv.size()), argv.data(), o, message);
    };
    ::setenv("LUMORA_OPERATOR_NAME", " 环境里的运营者 ", 1);
    ::setenv("LUMORA_OPERATOR_CONTACT", "env@example.org", 1);
    // Separate objects keep the values of one parse from showing up in the next.
    ServiceOptions fromEnv, fromFlags, bad;
    std::string message;
    EXPECT_EQ(parse({}, fromEnv, message), ParseOutcome::Run);
    EXPECT_EQ(fromEnv.operatorName, "环境里的运营者");
    EXPECT_EQ(fromEnv.operatorContact, "env@example.org");
    // Both spellings are covered, "--flag value" and "--flag=value". The environment variables are
    // still set here, so this also shows that flags win over them.
    EXPECT_EQ(parse({"--operator-name", "旗标运营者", "--operator-contact=400-000-0000"}, fromFlags, message),
              ParseOutcome::Run);
    EXPECT_EQ(fromFlags.operatorName, "旗标运营者");
    EXPECT_EQ(fromFlags.operatorContact, "400-000-0000");
    // A line break inside the name is an error, and the message must say which setting was wrong.
    EXPECT_EQ(parse({"--operator-name", "两行\n名字"}, bad, message), ParseOutcome::Error);
    EXPECT_NE(message.find("operator name"), std::string::npos);
    ::unsetenv("LUMORA_OPERATOR_NAME");
    ::unsetenv("LUMORA_OPERATOR_CONTACT");
}

// Takes the arguments by value because argv needs mutable characters; the pointers are valid only
// during this call.
ParseOutcome parseArgs(std::vector<std::string> args, ServiceOptions& o, std::string& message) {
    args.insert(args.begin(), "lumora-service");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return parseOptions(static_cast<int>(argv.size()), argv.data(), o, message);
}

TEST(Options, LimitsComeFromFlagsAndTheEnvironmentAndBadOnesAreNamed) {
    ServiceOptions o;
    std::string message;
    ::setenv("LUMORA_MAX_CONNECTIONS", "100", 1);
    ::setenv("LUMORA_MAX_CONNECTIONS_PER_ADDRESS", "9", 1);
    ASSERT_EQ(
        parseArgs({"--rate-limit", "read=5/1m", "--rate-limit=new-account=0/1h", "--unused-account-expiry",
                   "12h", "--body-limit", "2MiB", "--max-connections-per-address", "8"},
                  o, message),
        ParseOutcome::Run)
        << message;
    ::unsetenv("LUMORA_MAX_CONNECTIONS");
    ::unsetenv("LUMORA_MAX_CONNECTIONS_PER_ADDRESS");
    EXPECT_EQ(o.readRule.burst, 5);
    EXPECT_EQ(o.readRule.windowMs, 60'000);
    EXPECT_EQ(o.newAccountRule.burst, 0);  // switched off
    // Windows are kept in milliseconds, so 1h becomes 3'600'000 and the 1m above 60'000.
    EXPECT_EQ(o.newAccountRule.windowMs, 3'600'000);
    EXPECT_EQ(o.signInRule.burst, 10);  // untouched rules keep their defaults
    EXPECT_EQ(o.unusedAccountExpiryMs, 12 * 3'600'000);
    // MiB is binary: 2 shifted left by 20 is 2'097'152 bytes.
    EXPECT_EQ(o.bodyLimit, size_t{2} << 20);
    EXPECT_EQ(o.maxConnections, 100);          // from the environment
    EXPECT_EQ(o.maxConnectionsPerAddress, 8);  // the flag wins over the environment

    // The first element of each row must be the faulty flag, since the loop looks for it in the
    // message. Among the rows are a flag without its value, a rule without a window (read=5), an
    // unknown rule name (reads) and an unknown unit (1w).
    const std::vector<std::vector<std::string>> bad = {
        {"--no-such-flag"},
        {"--port"},
        {"--port", "eighty"},
        {"--max-connections", "0"},
        {"--header-timeout", "-1"},
        {"--rate-limit", "read=5"},
        {"--rate-limit", "reads=5/1m"},
        {"--rate-limit", "read=5/1w"},
        {"--unused-account-expiry", "0s"},
        {"--unused-account-expiry", "soon"},
        {"--body-limit", "lots"},
    };
    for (auto& args : bad) {
        ServiceOptions ignored;
        // Cleared so that a message left by the previous row cannot satisfy the check.
        message.clear();
        EXPECT_EQ(parseArgs(args, ignored, message), ParseOutcome::Error) << args[0];
        EXPECT_NE(message.find(args[0]), std::string::npos) << message;
    }
    ServiceOptions help;
    EXPECT_EQ(parseArgs({"--help"}, help, message), ParseOutcome::Help);
}

// --db is the SQLite file, --database (or LUMORA_DATABASE) a PostgreSQL address; one of them, and an address
// with a password is never echoed back.
TEST(Options, DatabaseIsASqliteFileOrAPostgresAddressButNotBoth) {
    std::string message;
    ServiceOptions file;
    ASSERT_EQ(parseArgs({"--db", "/tmp/x.db"}, file, message), ParseOutcome::Run) << message;
    EXPECT_EQ(file.dbPath, "/tmp/x.db");
    EXPECT_EQ(file.database, "");
    ::setenv("LUMORA_DATABASE", "postgresql://svc@db.internal:5432/lumora", 1);
    ServiceOptions shared;
    // The outcome is stored and the variable unset before the assertion, because a failed ASSERT
    // returns at once and would leave the variable set for later tests.
    const auto outcome = parseArgs({}, shared, message);
    ::unsetenv("LUMORA_DATABASE");
    ASSERT_EQ(outcome, ParseOutcome::Run) << message;
    EXPECT_EQ(shared.database, "postgresql://svc@db.internal:5432/lumora");
    EXPECT_EQ(shared.dbPath, "");  // no default file beside it
    // In turn: a file path where an address belongs, an address of another database system, and
    // both kinds at once. Two rows carry a password so that the last check can prove it stays out
    // of the message.
    const std::vector<std::vector<std::string>> bad = {
        {"--database", "/var/lib/lumora.db"},
        {"--database", "mysql://svc:s3cret-pw@db/lumora"},
        {"--db", "/tmp/x.db", "--database", "postgres://svc:s3cret-pw@db/lumora"},
    };
    for (auto& args : bad) {
        ServiceOptions ignored;
        message.clear();
        EXPECT_EQ(parseArgs(args, ignored, message), ParseOutcome::Error) << args.back();
        EXPECT_NE(message.find("--database"), std::string::npos) << message;
        EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    }
}

// What an operator needs to deploy the service is in --help.
TEST(Options, HelpNamesTheDeploymentFacts) {
    // The help text is searched for fixed strings, so renaming a flag or rewording one of these
    // facts there means changing this list too.
    const std::string help = usageText();
    for (const char* fact : {"TLS", "reverse proxy", "LUMORA_ADMIN_TOKEN", "--max-connections-per-address",
                             "--rate-limit", "--body-limit", "--header-timeout", "--unused-account-expiry",
                             "LUMORA_HOST", "--fixed-captcha-answer", "listening on http://HOST:PORT"})
        EXPECT_NE(help.find(fact), std::string::npos) << fact;
}

TEST(Passwords, AcceptsLettersWithDigitsOfSixToTwenty) {
    // Five characters are one short of the minimum. The other refusals are letters only, digits
    // only, a blank inside, and 22 characters against a maximum of 20.
    EXPECT_EQ(domain::passwordProblem("abc12"), "password too short");
    EXPECT_EQ(domain::passwordProblem("abcdefg"), "invalid password");
    EXPECT_EQ(domain::passwordProblem("1234567"), "invalid password");
    EXPECT_EQ(domain::passwordProblem("abc 123"), "invalid password");
    EXPECT_EQ(domain::passwordProblem("abc1234567890123456789"), "invalid password");
    EXPECT_EQ(domain::passwordProblem("abc123"), "");
    // Counted in characters; any character but white space, as the sign-in forms allow.
    EXPECT_EQ(domain::passwordProblem("密码abc123"), "");
    EXPECT_EQ(domain::passwordProblem("密码密码a1"), "");
    EXPECT_EQ(domain::passwordProblem("a1!@#$"), "");
    // Four characters but eight bytes in UTF-8, so a check that counted bytes would wrongly let it
    // through.
    EXPECT_EQ(domain::passwordProblem("密码a1"), "password too short");
    EXPECT_EQ(domain::passwordProblem("abc\u3000123"), "invalid password");
    EXPECT_EQ(domain::passwordProblem("abc\u00a0123"), "invalid password");
    EXPECT_EQ(domain::passwordProblem("密码密码密码密码密码密码密码密码密码ab1"), "invalid password");
    auto hash = domain::hashPassword("abc123");
    ASSERT_TRUE(hash);
    // The stored string names its own algorithm, and verification needs nothing beside that string
    // and the password.
    EXPECT_EQ(hash->rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(domain::verifyPassword(*hash, "abc123"));
    EXPECT_FALSE(domain::verifyPassword(*hash, "abc124"));
}

// The picture is no longer one clean path per character: every character of MWU5 needs at least four
// font segments, and no stroke of the picture has more than three unless it is one of the two curves
// across the whole width; the strokes outnumber the characters several times, and each picture differs.
TEST(Captcha, CharactersAreDrawnInPiecesAmongClutterAndDifferEveryPicture) {
    const std::string a = domain::drawCaptchaSvg("MWU5"), b = domain::drawCaptchaSvg("MWU5");
    EXPECT_NE(a, b);
    // The answer must not be readable as text in the picture's source.
    EXPECT_EQ(a.find("MWU5"), std::string::npos);
    int strokes = 0, long_ = 0;
    // Every stroke carries one stroke-linecap attribute, so finding that counts the strokes. From
    // there the search goes back to the start of the same path, and the Q commands, SVG's
    // quadratic curves, are counted in between.
    for (size_t at = a.find("stroke-linecap"); at != std::string::npos;
         at = a.find("stroke-linecap", at + 1)) {
        ++strokes;
        size_t start = a.rfind("<path d=\"", at);
        std::string d = a.substr(start, at - start);
        long_ += std::count(d.begin(), d.end(), 'Q') > 3 ? 1 : 0;
    }
    // At least 14 strokes for a picture of four characters.
    EXPECT_GE(strokes, 4 * 2 + 6);
    EXPECT_EQ(long_, 2);
}

TEST(StaticFiles, ResolvesOnlyInsideTheRoot) {
    testing::TempDir root;
    std::filesystem::create_directories(root.path + "/assets");
    // A link leading out of the root, for the last bad path below. Removing the folder afterwards
    // deletes the link itself and not what it points to.
    std::filesystem::create_directory_symlink("/etc", root.path + "/escape");
    // Refused are climbing paths, backslashes, a path without a leading slash, and even a "."
    // segment that would stay inside. /escape/passwd looks harmless as text, so only following the
    // link reveals that it leaves the root.
    for (const char* bad :
         {"/../etc/passwd", "/assets/../../x", "/a\\..\\b", "relative", "/./index.html", "/escape/passwd"})
        EXPECT_FALSE(http::resolveInsideRoot(root.path, bad)) << bad;
    auto ok = http::resolveInsideRoot(root.path, "/assets/app.js");
    ASSERT_TRUE(ok);
    // The result is built on the canonical root, which can differ from root.path when the
    // temporary folder is itself reached through a link. app.js is never created, so a path
    // resolves without the file existing.
    EXPECT_EQ(*ok, std::filesystem::canonical(root.path).string() + "/assets/app.js");
    EXPECT_EQ(*http::resolveInsideRoot(root.path, "/"),
              std::filesystem::canonical(root.path).string() + "/index.html");
    // A page path without a file extension counts as a route of the web app, while one that names
    // a script does not.
    EXPECT_TRUE(http::isRouteLike("/pages/today/index"));
    EXPECT_FALSE(http::isRouteLike("/assets/app.js"));
    EXPECT_EQ(http::contentTypeFor("x/APP.JS"), "text/javascript; charset=utf-8");
    EXPECT_EQ(http::contentTypeFor("a.unknown"), "application/octet-stream");
}

// The web edition's files: the worker script is never stored (a stored one would hold back every new build),
// hashed assets are kept for good, everything else is checked on each use.
TEST(StaticFiles, CachePolicyByPath) {
    // Only the worker script at the root is no-store; /x/sw.js gets the general rule. A hash in
    // the name is not enough either: the workbox file lies outside /assets/ and is still checked
    // on each use. The max-age is 365 days in seconds.
    const std::pair<const char*, const char*> cases[] = {
        {"/sw.js", "no-store"},
        {"/assets/index-6N08H2B2.js", "public, max-age=31536000, immutable"},
        {"/index.html", "no-cache"},
        {"/manifest.webmanifest", "no-cache"},
        {"/workbox-cec9aabb.js", "no-cache"},
        {"/icons/pwa-192x192.png", "no-cache"},
        {"/pages/today/index", "no-cache"},
        {"/x/sw.js", "no-cache"},
    };
    for (auto [path, expected] : cases) EXPECT_EQ(http::cacheControlFor(path), expected) << path;
    EXPECT_EQ(http::contentTypeFor("dist/manifest.webmanifest"), "application/manifest+json");
}

// Limits per client address count an IPv6 client by its /64, as one household holds the whole prefix.
TEST(ClientAddress, IPv6CountsByItsPrefixAndIPv4AsItIs) {
    using http::addressGroup;
    // The first four groups, 2001:db8:1:2, make up the 64 bits that count, so the rest may differ
    // freely. Changing the fourth group to 3 gives another client.
    EXPECT_EQ(addressGroup("2001:db8:1:2::1"), addressGroup("2001:db8:1:2:ffff:eeee:dddd:cccc"));
    EXPECT_NE(addressGroup("2001:db8:1:2::1"), addressGroup("2001:db8:1:3::1"));
    EXPECT_EQ(addressGroup("2001:db8:1:2::1"), "2001:db8:1:2::/64");
    EXPECT_EQ(addressGroup("127.0.0.1"), "127.0.0.1");
    EXPECT_NE(addressGroup("10.0.0.1"), addressGroup("10.0.0.2"));
}

TEST(Compression, PicksTheBestAcceptedEncoding) {
    using http::Encoding;
    // Brotli is chosen although it is listed last, so the order in the header does not decide. A q
    // of 0 refuses an encoding, while 0.5 still allows it.
    EXPECT_EQ(http::pickEncoding("gzip, deflate, br"), Encoding::Brotli);
    EXPECT_EQ(http::pickEncoding("gzip"), Encoding::Gzip);
    EXPECT_EQ(http::pickEncoding("br;q=0, gzip"), Encoding::Gzip);
    EXPECT_EQ(http::pickEncoding("br;q=0.5"), Encoding::Brotli);
    EXPECT_EQ(http::pickEncoding("identity"), Encoding::Identity);
    // The header's token is "br"; the full word is unknown and leads to an uncompressed answer, as
    // an empty header does.
    EXPECT_EQ(http::pickEncoding("brotli"), Encoding::Identity);
    EXPECT_EQ(http::pickEncoding(""), Encoding::Identity);
}

}  // namespace
}  // namespace lumora
