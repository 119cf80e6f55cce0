/*
 * Turns the command line and the environment into a filled ServiceOptions, or into a message that
 * says what is wrong. parseOptions builds a CLI11 app whose options write straight into the
 * caller's ServiceOptions, while values that need merging or a later check land in Gathered first.
 * Once CLI11 is done, list values from environment and flags are joined, texts are normalised and
 * checked, and paths nobody gave are looked up on disk. The default paths come last, because an
 * empty dbPath must still mean "not chosen" when it is compared with --database. usageText builds
 * the same app over throwaway values, so help and parsing cannot drift apart.
 */
#include "config.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "domain/captcha.h"
#include "store/storage.h"
#include "util/utf8.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {
// Maps an unset variable to "", so callers treat unset and empty alike. Building a std::string
// from the null pointer getenv returns would be undefined behaviour.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Only composes a path and creates nothing. With HOME=/home/u and no XDG_DATA_HOME it gives
// /home/u/.local/share/lumora-service/lumora.db; without HOME the path starts at the working
// directory.
std::string defaultDbPath() {
    std::string base = env("XDG_DATA_HOME");
    if (base.empty()) {
        std::string home = env("HOME");
        base = (home.empty() ? std::string(".") : home) + "/.local/share";
    }
    return base + "/lumora-service/lumora.db";
}

// <prefix>/share/lumora-service beside an installed binary (<prefix>/bin/lumora-service), wherever the
// package or `cmake --install` put it. It wins over the source tree the binary was built from, so an
// installed copy always serves the content it was installed with.
fs::path installedShareDir() {
    // The error_code overload keeps a system without a readable /proc from throwing. The empty
    // path returned then makes both callers move on to their next candidate.
    std::error_code ec;
    // On Linux this link points at the running binary itself, so the result depends neither on the
    // working directory nor on how the program was called.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    // Two parent steps drop the file name and then bin: /usr/bin/lumora-service gives /usr, hence
    // /usr/share/lumora-service. Whether that folder exists is left to the callers.
    return (exe.parent_path().parent_path() / "share" / "lumora-service").lexically_normal();
}

// Takes the first candidate that is an existing directory: the installed share folder, then the
// compiled-in source and install folders. The last resort, "data", is returned without a check and
// is relative to the working directory.
std::string defaultDataDir() {
    std::error_code ec;
    if (auto share = installedShareDir(); !share.empty() && fs::is_directory(share / "data", ec))
        return (share / "data").string();
#ifdef LUMORA_SERVICE_SOURCE_DATA_DIR
    // is_directory with an error_code answers false for a missing or unreadable path, so a binary
    // moved away from its source tree falls through to the next candidate.
    if (fs::is_directory(LUMORA_SERVICE_SOURCE_DATA_DIR, ec)) return LUMORA_SERVICE_SOURCE_DATA_DIR;
#endif
#ifdef LUMORA_SERVICE_INSTALL_DATA_DIR
    if (fs::is_directory(LUMORA_SERVICE_INSTALL_DATA_DIR, ec)) return LUMORA_SERVICE_INSTALL_DATA_DIR;
#endif
    return "data";
}

// Looks for index.html rather than just the folder, so a web folder in which nothing has been
// built yet is passed over. An empty result is the same value that --no-web produces in
// parseOptions.
std::string defaultWebRoot() {
    std::error_code ec;
    if (auto share = installedShareDir();
        !share.empty() && fs::is_regular_file(share / "web" / "index.html", ec))
        return (share / "web").string();
#ifdef LUMORA_SOURCE_ROOT
    std::string dist = std::string(LUMORA_SOURCE_ROOT) + "/ui/dist";
    if (fs::is_regular_file(dist + "/index.html", ec)) return dist;
#endif
    return "";
}

// scheme://host[:port] with nothing after it; wildcards are refused on purpose.
bool validOrigin(const std::string& o) {
    auto sep = o.find("://");
    if (sep == std::string::npos || sep == 0 || o.size() == sep + 3) return false;
    // The search starts behind "://" so that its own slashes do not count. Even a single trailing
    // slash is refused, and the port is not checked for being a number.
    return o.find_first_of("/*?# ", sep + 3) == std::string::npos;
}

// Splits a comma-separated environment value and trims blanks and tabs: " a, ,b" becomes "a" and
// "b".
std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, ',')) {
        auto b = item.find_first_not_of(" \t"), e = item.find_last_not_of(" \t");
        // An all-blank item has no first character to find and is dropped, so stray commas and an
        // unset variable add nothing. Otherwise e is at least b: for " ab " they are 1 and 2,
        // which gives length 2.
        if (b != std::string::npos) out.push_back(item.substr(b, e - b + 1));
    }
    return out;
}

// The rate rules an operator can change with --rate-limit NAME=COUNT/PERIOD.
std::vector<std::pair<const char*, RateRule ServiceOptions::*>> rateRules() {
    // Pointers to members let parseRateLimit write the chosen field without a branch per name. The
    // names are repeated by hand in the --rate-limit help and in the error message of
    // parseOptions, so a new rule has to be added in all three places.
    return {{"sign-in", &ServiceOptions::signInRule},      {"reset", &ServiceOptions::resetRule},
            {"captcha", &ServiceOptions::captchaRule},     {"text-check", &ServiceOptions::textCheckRule},
            {"feedback", &ServiceOptions::feedbackRule},   {"read", &ServiceOptions::readRule},
            {"catalogue", &ServiceOptions::catalogueRule}, {"new-account", &ServiceOptions::newAccountRule}};
}

// Each option as "  --name TYPE" and its text below, wrapped, with the environment variable that also sets
// it.
class HelpFormatter : public CLI::Formatter {
  public:
    // The unnamed flag tells positional arguments from options. Every option in makeApp starts
    // with "--", so the distinction is not needed here.
    std::string make_option(const CLI::Option* opt, bool) const override {
        std::string head = "  " + opt->get_name();
        // A type size of 0 marks an option without an operand, for which a placeholder would
        // mislead.
        if (!opt->get_type_name().empty() && opt->get_type_size() != 0) head += " " + opt->get_type_name();
        std::string text = opt->get_description();
        // Appended before wrapping, so the variable name is counted in the line width like any
        // other word.
        if (!opt->get_envname().empty()) text += " [env " + opt->get_envname() + "]";
        std::string out = head + "\n", line = "      ";
        std::istringstream words(text);
        std::string word;
        // Reading word by word collapses the spacing of the description. Widths are counted in
        // bytes, so lines with Chinese text break earlier than they would by visible width.
        while (words >> word) {
            // 6 is the width of the indent, so a longer line already holds a word. With 100 bytes
            // on the line a 7-byte word just fits (108) and an 8-byte word wraps. The first word
            // is accepted whatever its length, which avoids an empty line before an overlong one.
            if (line.size() > 6 && line.size() + 1 + word.size() > 108) {
                out += line + "\n";
                line = "      ";
            }
            line += (line.size() > 6 ? " " : "") + word;
        }
        // The loop only emits a line when the next word overflows it, so the last one is still
        // pending here.
        return out + line + "\n";
    }
};

// Settings that are checked or combined after CLI11 has read them.
struct Gathered {
    // Empty means no root was given; noWeb overrides it either way.
    std::string webRoot;
    bool noWeb = false;
    // Holds only the origins given as flags; those from the environment are added in parseOptions.
    std::vector<std::string> origins;
    std::vector<std::string> rateLimits;
    // Kept as text, since the CLI11 check only tests it. Empty leaves the expiry already in
    // ServiceOptions untouched.
    std::string unusedAccountExpiry;
};

// The app keeps references to o and g and writes to them during parse, so both must outlive it.
// Fields whose option is not given keep the value they had.
std::unique_ptr<CLI::App> makeApp(ServiceOptions& o, Gathered& g) {
    auto app = std::make_unique<CLI::App>(
        "lumora-service — the Lumora remote service (catalogues, accounts, cloud copies, web edition)",
        "lumora-service");
    app->set_help_flag("-h,--help", "this text");
    app->formatter(std::make_shared<HelpFormatter>());
    // CLI11 takes an empty string from a validator as success and any other string as the error
    // text.
    auto durationCheck = CLI::Validator(
        [](std::string& v) {
            return parseDurationMs(v) ? std::string() : "must be a duration such as 30d, 12h, 90m or 20s";
        },
        "DURATION");

    // Defaults named in these descriptions are plain text and not read from o, so a changed
    // default in ServiceOptions needs its text changed too.
    app->add_option("--host", o.host, "address to listen on (default 127.0.0.1)")
        ->envname("LUMORA_HOST")
        ->type_name("HOST");
    // CLI11 adds a validator's description to the type name in the help. Emptying it leaves just
    // "N" there, while the range is still enforced: 65536 is refused.
    app->add_option("--port", o.port, "port; 0 picks a free one (default 8787)")
        ->envname("LUMORA_PORT")
        ->type_name("N")
        ->check(CLI::Range(0, 65535).description(""));
    app->add_option("--db", o.dbPath,
                    "SQLite database file (default $XDG_DATA_HOME/lumora-service/lumora.db, i.e. "
                    "~/.local/share/...)")
        ->envname("LUMORA_DB")
        ->type_name("PATH");
    app->add_option("--database", o.database,
                    "a PostgreSQL database instead of the SQLite file, as postgresql://USER@HOST:PORT/NAME; "
                    "several service instances can share it. Give a password through PGPASSWORD or "
                    "~/.pgpass rather than in the address on a command line")
        ->envname("LUMORA_DATABASE")
        ->type_name("URL");
    app->add_option("--data", o.dataDir,
                    "data folder: catalogues, articles, word list, site pages (default the share folder "
                    "beside an installed binary, else service/data of the source tree)")
        ->envname("LUMORA_DATA_DIR")
        ->type_name("DIR");
    app->add_option("--web-root", g.webRoot,
                    "files of the web edition served at / (default web/ in the share folder beside an "
                    "installed binary, else <repo>/ui/dist; either only when it holds index.html)")
        ->envname("LUMORA_WEB_ROOT")
        ->type_name("DIR");
    app->add_flag("--no-web", g.noWeb, "do not serve the web edition");
    app->add_option("--update-manifest", o.updateManifest, "update manifest (default DATA/update.json)")
        ->envname("LUMORA_UPDATE_MANIFEST")
        ->type_name("PATH");
    // No envname here or at --rate-limit: CLI11 reads the variable only when the flag is absent,
    // whereas these two lists are meant to add up.
    app->add_option("--allow-origin", g.origins,
                    "one more origin allowed to call the API (repeatable; env LUMORA_ALLOWED_ORIGINS, comma "
                    "separated). Always allowed: lumora://app, http://127.0.0.1:PORT, http://localhost:PORT "
                    "and the site base")
        ->type_name("ORIGIN");
    app->add_option("--site-base", o.siteBase, "origin of the maker's site pages (default: this server)")
        ->envname("LUMORA_SITE_BASE")
        ->type_name("URL");
    app->add_option("--site-prefix", o.sitePrefix,
                    "path prefix of the site pages on this server (default none)")
        ->envname("LUMORA_SITE_PREFIX")
        ->type_name("PATH");
    app->add_option("--operator-name", o.operatorName,
                    "who runs this service, named in the policy pages and articles (unset: the pages say "
                    "\"（运营者名称未设置）\")")
        ->envname("LUMORA_OPERATOR_NAME")
        ->type_name("TEXT");
    app->add_option("--operator-contact", o.operatorContact,
                    "how families reach the operator about their data, e.g. an e-mail address or a phone "
                    "number (unset: \"（联系方式未设置）\")")
        ->envname("LUMORA_OPERATOR_CONTACT")
        ->type_name("TEXT");
    app->add_flag("--dev-identity", o.devIdentity,
                  "development WeChat/Douyin sign-in: GET /api/dev/identity/code issues codes. Never on a "
                  "public server")
        ->envname("LUMORA_DEV_IDENTITY");
    app->add_option("--threads", o.threads,
                    "threads that run requests; open connections need none while they wait (default 16)")
        ->envname("LUMORA_THREADS")
        ->type_name("N")
        ->check(CLI::Range(4, 1024).description(""));
    app->add_flag("--access-log", o.accessLog,
                  "log client address, method, path and status of every request to stderr");
    app->add_option("--fixed-captcha-answer", o.fixedCaptchaAnswer,
                    "for automated tests only: every picture code has the answer TEXT (1 to 8 of the picture "
                    "characters); a warning is printed at start. Never on a real server")
        ->type_name("TEXT")
        ->check(CLI::Validator(
            [](std::string& v) {
                auto answer = domain::checkFixedCaptchaAnswer(v);
                if (!answer) return "must be 1 to 8 of " + domain::captchaAlphabet();
                v = *answer;
                return std::string();
            },
            ""));

    // The transform runs before the check, so the range applies to bytes: "1KiB" becomes 1024 and
    // passes, "512" is refused. The false argument makes KB count 1024 bytes as KiB does.
    app->add_option("--body-limit", o.bodyLimit,
                    "largest JSON body, counted after decompression (default 1MiB; accepts KiB/MiB)")
        ->envname("LUMORA_BODY_LIMIT")
        ->type_name("BYTES")
        ->transform(CLI::AsSizeValue(false).description(""))
        ->check(CLI::Range(size_t{1024}, size_t{1} << 30).description(""));
    app->add_option("--data-body-limit", o.dataBodyLimit,
                    "largest cloud copy (POST /api/mine/data), after decompression (default 4MiB)")
        ->envname("LUMORA_DATA_BODY_LIMIT")
        ->type_name("BYTES")
        ->transform(CLI::AsSizeValue(false).description(""))
        ->check(CLI::Range(size_t{1024}, size_t{1} << 30).description(""));
    app->add_option("--max-connections", o.maxConnections, "open connections in total (default 512)")
        ->envname("LUMORA_MAX_CONNECTIONS")
        ->type_name("N")
        ->check(CLI::Range(8, 100000).description(""));
    app->add_option("--max-connections-per-address", o.maxConnectionsPerAddress,
                    "open connections of one client address (default 32)")
        ->envname("LUMORA_MAX_CONNECTIONS_PER_ADDRESS")
        ->type_name("N")
        ->check(CLI::Range(1, 100000).description(""));
    app->add_option("--header-timeout", o.headerTimeoutSec,
                    "seconds for a whole request head from its first byte; a new connection also has this "
                    "long to start one (default 10)")
        ->envname("LUMORA_HEADER_TIMEOUT")
        ->type_name("SECONDS")
        ->check(CLI::Range(1, 3600).description(""));
    app->add_option("--body-timeout", o.bodyTimeoutSec,
                    "seconds from a request head until its reply is written (default 60)")
        ->envname("LUMORA_BODY_TIMEOUT")
        ->type_name("SECONDS")
        ->check(CLI::Range(1, 3600).description(""));
    app->add_option("--idle-timeout", o.idleTimeoutSec,
                    "seconds an idle keep-alive connection stays open; idle ones are closed first when "
                    "others wait (default 5)")
        ->envname("LUMORA_IDLE_TIMEOUT")
        ->type_name("SECONDS")
        ->check(CLI::Range(1, 3600).description(""));
    app->add_option("--rate-limit", g.rateLimits,
                    "change one rate limit per client address (repeatable; env LUMORA_RATE_LIMITS, comma "
                    "separated); COUNT 0 switches it off. Defaults: sign-in=10/1m (also per user name), "
                    "reset=5/10m, captcha=30/1m, text-check=120/1m, feedback=10/10m, read=120/1m (reads "
                    "that name an installation), catalogue=600/1m (other API reads), new-account=20/1h "
                    "(account rows created by a read)")
        ->type_name("NAME=COUNT/PERIOD");
    app->add_option("--unused-account-expiry", g.unusedAccountExpiry,
                    "an account row created by a read and never written is removed this long after it was "
                    "last seen (default 30d)")
        ->envname("LUMORA_UNUSED_ACCOUNT_EXPIRY")
        ->type_name("DURATION")
        ->check(durationCheck);

    app->footer(R"(Environment only:
  LUMORA_ADMIN_TOKEN      enables POST /api/admin/feedback/review with "Authorization: Bearer <token>";
                          unset, that call answers 404. Use a long random value and keep it out of logs
                          and shell history (an environment file readable only by the service).

Deployment: the service speaks plain HTTP and has no TLS of its own. Off loopback, run it behind a
reverse proxy that terminates TLS (HTTPS) and listen on 127.0.0.1 only. Behind a proxy every request
comes from the proxy's address, so the limits per client address count all clients together: let the
proxy limit per client and raise --max-connections-per-address and the --rate-limit counts to match.
Body limits, connection limits, time-outs and rate limits are the options above; the defaults suit
one service for a few thousand families.

On start the service prints one line "listening on http://HOST:PORT" to standard output.)");
    return app;
}

// Applies one rule to o. "read=120/1m" has eq at 4 and slash at 8, which gives the name "read",
// the count "120" and a period of 60000 ms.
bool parseRateLimit(const std::string& text, ServiceOptions& o) {
    auto eq = text.find('='), slash = text.find('/');
    // Both separators are required, in this order. Only the first of each is looked at, so
    // "a/b=3/1m" fails because its slash comes before the equals sign.
    if (eq == std::string::npos || slash == std::string::npos || slash < eq) return false;
    std::string name = text.substr(0, eq), count = text.substr(eq + 1, slash - eq - 1);
    auto period = parseDurationMs(text.substr(slash + 1));
    // Nine digits at most keep std::stol in range even where long has 32 bits, and the digits-only
    // test refuses signs and blanks. A count of 0 passes, as it switches the rule off.
    if (!period || count.empty() || count.size() > 9 ||
        count.find_first_not_of("0123456789") != std::string::npos)
        return false;
    for (auto [ruleName, member] : rateRules())
        if (name == ruleName) {
            // Reached only when the whole text is valid, so a refused rule changes nothing. A
            // later rule with the same name replaces this one.
            o.*member = RateRule{static_cast<double>(std::stol(count)), *period};
            return true;
        }
    // An unknown name ends here and looks to the caller like a malformed rule, which is why the
    // caller's message lists both the form and the names.
    return false;
}
}  // namespace

// The length cap leaves at most 12 digits for std::stoll, far inside the 64-bit range, so the
// conversion cannot throw for overflow.
std::optional<int64_t> parseDurationMs(const std::string& text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    // Position 0 means there is no leading number, which refuses "-5s" and " 5s". npos means
    // digits only, read as seconds. For "90m" it is 2, leaving the unit "m".
    size_t digits = text.find_first_not_of("0123456789");
    if (digits == 0) return std::nullopt;
    std::string unit = digits == std::string::npos ? "s" : text.substr(digits);
    int64_t n = std::stoll(text.substr(0, digits));
    const std::pair<const char*, int64_t> units[] = {
        {"s", 1000}, {"m", 60'000}, {"h", 3'600'000}, {"d", 86'400'000}};
    // The longest duration is 3650 days. Dividing that limit by the unit instead of multiplying n
    // first rules out overflow: n may reach 3650 for "d" and 87600 for "h". "0s" fails on n > 0,
    // and "1.5h" fails because ".5h" is no unit.
    for (auto [name, ms] : units)
        if (unit == name && n > 0 && n <= int64_t{3650} * 86'400'000 / ms) return n * ms;
    return std::nullopt;
}

std::string usageText() {
    ServiceOptions o;
    Gathered g;
    return makeApp(o, g)->help();
}

// Only Run leaves o complete. After Error or Help it may be partly filled and must not be used;
// message is set only for Error.
ParseOutcome parseOptions(int argc, char** argv, ServiceOptions& o, std::string& message) {
    Gathered g;
    auto app = makeApp(o, g);
    try {
        // CLI11 reports a request for help as an exception derived from ParseError, so its handler
        // has to come first or --help would be treated as an error.
        app->parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return ParseOutcome::Help;
    } catch (const CLI::ParseError& e) {
        message = std::string(e.what()) + " (see --help)";
        return ParseOutcome::Error;
    }
    // Both the environment list and the flags add origins, so they are gathered by hand.
    for (auto& origin : splitList(env("LUMORA_ALLOWED_ORIGINS"))) o.allowedOrigins.push_back(origin);
    for (auto& origin : g.origins) o.allowedOrigins.push_back(origin);
    // The token has no flag, since the arguments of a running process show up in process listings.
    o.adminToken = env("LUMORA_ADMIN_TOKEN");
    auto rateLimits = splitList(env("LUMORA_RATE_LIMITS"));
    // Flags go behind the environment rules, and the last rule for a name wins: read=50/1m from
    // the environment and read=80/1m as a flag leave 80.
    rateLimits.insert(rateLimits.end(), g.rateLimits.begin(), g.rateLimits.end());
    for (auto& rule : rateLimits)
        if (!parseRateLimit(rule, o)) {
            message = "--rate-limit \"" + rule +
                      "\" must look like read=120/1m, with one of sign-in, reset, captcha, text-check, "
                      "feedback, read, catalogue, new-account";
            return ParseOutcome::Error;
        }
    // The dereference relies on durationCheck having accepted the same text during parse, so both
    // must keep using parseDurationMs.
    if (!g.unusedAccountExpiry.empty()) o.unusedAccountExpiryMs = *parseDurationMs(g.unusedAccountExpiry);

    // Runs after merging, so origins from the environment and from flags pass the same test.
    for (auto& origin : o.allowedOrigins)
        if (!validOrigin(origin)) {
            message = "allowed origin \"" + origin + "\" must look like scheme://host[:port]";
            return ParseOutcome::Error;
        }
    // Trailing slashes go first because validOrigin refuses them. A value made only of slashes
    // ends up empty and is then refused, unlike one that was empty from the start.
    if (!o.siteBase.empty()) {
        while (!o.siteBase.empty() && o.siteBase.back() == '/') o.siteBase.pop_back();
        if (!validOrigin(o.siteBase)) {
            message = "site base must look like scheme://host[:port]";
            return ParseOutcome::Error;
        }
    }
    // Label and target sit side by side so that both texts get the same trimming and checks.
    const std::pair<const char*, std::string*> operatorFields[] = {{"operator name", &o.operatorName},
                                                                   {"operator contact", &o.operatorContact}};
    // value is a pointer into o, so the trimmed text is what gets stored. Trimming comes before
    // the length test, so blanks at the ends do not count towards the 200.
    for (auto [what, value] : operatorFields) {
        *value = utf8::trim(*value);
        // One line of plain text: it is printed into every policy page.
        if (utf8::hasControl(*value) || utf8::length(*value) > 200) {
            message = std::string(what) + " must be one line of at most 200 characters";
            return ParseOutcome::Error;
        }
    }
    while (!o.sitePrefix.empty() && o.sitePrefix.back() == '/') o.sitePrefix.pop_back();
    // By now "/site/" has become "/site", and "/" has become empty, meaning no prefix. The refused
    // set covers the regular expression operators, so a prefix also stands for itself inside a
    // pattern. It includes the dot, so /v1.2 is refused.
    if (!o.sitePrefix.empty() && (o.sitePrefix[0] != '/' || o.sitePrefix.find("..") != std::string::npos ||
                                  o.sitePrefix.find_first_of("()[]{}*+?.\\^$| ") != std::string::npos)) {
        message = "site prefix must be a plain path such as /site";
        return ParseOutcome::Error;
    }
    if (!o.database.empty()) {
        // The address is never echoed: it may hold a password.
        if (!store::isPostgresAddress(o.database)) {
            message = "--database must be a postgresql:// address (the SQLite file is --db)";
            return ParseOutcome::Error;
        }
        // LUMORA_DB fills the same field as --db, so a variable left in the environment clashes
        // with --database as well.
        if (!o.dbPath.empty()) {
            message = "--db and --database name two different databases; give one of them";
            return ParseOutcome::Error;
        }
    }
    // From here on exactly one of dbPath and database is set.
    if (o.dbPath.empty() && o.database.empty()) o.dbPath = defaultDbPath();
    if (o.dataDir.empty()) o.dataDir = defaultDataDir();
    // --no-web beats a given root. A root given explicitly is taken as it is, without the
    // index.html test the default goes through.
    o.webRoot = g.noWeb ? "" : (g.webRoot.empty() ? defaultWebRoot() : g.webRoot);
    return ParseOutcome::Run;
}

}  // namespace lumora
