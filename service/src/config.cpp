#include "config.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "domain/captcha.h"
#include "util/utf8.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string defaultDbPath() {
    std::string base = env("XDG_DATA_HOME");
    if (base.empty()) {
        std::string home = env("HOME");
        base = (home.empty() ? std::string(".") : home) + "/.local/share";
    }
    return base + "/lumora-service/lumora.db";
}

std::string defaultDataDir() {
    std::error_code ec;
#ifdef LUMORA_SERVICE_SOURCE_DATA_DIR
    if (fs::is_directory(LUMORA_SERVICE_SOURCE_DATA_DIR, ec)) return LUMORA_SERVICE_SOURCE_DATA_DIR;
#endif
#ifdef LUMORA_SERVICE_INSTALL_DATA_DIR
    if (fs::is_directory(LUMORA_SERVICE_INSTALL_DATA_DIR, ec)) return LUMORA_SERVICE_INSTALL_DATA_DIR;
#endif
    return "data";
}

std::string defaultWebRoot() {
    std::error_code ec;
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
    return o.find_first_of("/*?# ", sep + 3) == std::string::npos;
}

bool parseInt(const std::string& text, int lo, int hi, int& out) {
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        if (used != text.size() || v < lo || v > hi) return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

bool truthy(const std::string& v) {
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, ',')) {
        auto b = item.find_first_not_of(" \t"), e = item.find_last_not_of(" \t");
        if (b != std::string::npos) out.push_back(item.substr(b, e - b + 1));
    }
    return out;
}
}  // namespace

std::string usageText() {
    return R"(lumora-service — the Lumora remote service (catalogues, accounts, cloud copies, web edition)

Usage: lumora-service [options]

  --host HOST            address to listen on            (env LUMORA_HOST, default 127.0.0.1)
  --port N               port; 0 picks a free one         (env LUMORA_PORT, default 8787)
  --db PATH              SQLite database file             (env LUMORA_DB,
                           default $XDG_DATA_HOME/lumora-service/lumora.db, i.e. ~/.local/share/...)
  --data DIR             data folder (catalogues, articles, word list, site pages)
                                                          (env LUMORA_DATA_DIR, default service/data of the
                                                           source tree, else the installed share folder)
  --web-root DIR         files of the web edition served at /  (env LUMORA_WEB_ROOT, default <repo>/ui/dist
                           when it exists); --no-web turns it off
  --update-manifest PATH update manifest                  (env LUMORA_UPDATE_MANIFEST, default DATA/update.json)
  --allow-origin ORIGIN  one more origin allowed to call the API (repeatable; env LUMORA_ALLOWED_ORIGINS,
                           comma separated). Always allowed: lumora://app, http://127.0.0.1:PORT,
                           http://localhost:PORT, and the site base.
  --site-base URL        origin of the maker's site pages (env LUMORA_SITE_BASE, default: this server)
  --site-prefix PATH     path prefix of the site pages on this server (env LUMORA_SITE_PREFIX, default none)
  --operator-name TEXT   who runs this service, named in the policy pages and articles
                           (env LUMORA_OPERATOR_NAME; unset: the pages say "（运营者名称未设置）")
  --operator-contact TEXT how families reach the operator about their data, e.g. an e-mail address or
                           a phone number (env LUMORA_OPERATOR_CONTACT; unset: "（联系方式未设置）")
  --dev-identity         development WeChat/Douyin sign-in: GET /api/dev/identity/code issues codes
                           (env LUMORA_DEV_IDENTITY=1). Never on a public server.
  --threads N            worker threads, one per open connection (env LUMORA_THREADS, default 96)
  --access-log           log client address, method, path and status of every request to stderr
  --fixed-captcha-answer TEXT
                         for automated tests only: every picture code has the answer TEXT (1 to 8 of
                           the picture characters); a warning is printed at start. Never on a real server.
  --help                 this text

  LUMORA_ADMIN_TOKEN     (environment only) enables POST /api/admin/feedback/review with
                           "Authorization: Bearer <token>"

On start the service prints one line "listening on http://HOST:PORT" to standard output.
)";
}

ParseOutcome parseOptions(int argc, char** argv, ServiceOptions& o, std::string& message) {
    o.host = env("LUMORA_HOST").empty() ? o.host : env("LUMORA_HOST");
    if (auto p = env("LUMORA_PORT"); !p.empty() && !parseInt(p, 0, 65535, o.port)) {
        message = "LUMORA_PORT must be a port number";
        return ParseOutcome::Error;
    }
    o.dbPath = env("LUMORA_DB");
    o.dataDir = env("LUMORA_DATA_DIR");
    std::string webRoot = env("LUMORA_WEB_ROOT");
    bool noWeb = false;
    o.updateManifest = env("LUMORA_UPDATE_MANIFEST");
    for (auto& origin : splitList(env("LUMORA_ALLOWED_ORIGINS"))) o.allowedOrigins.push_back(origin);
    o.siteBase = env("LUMORA_SITE_BASE");
    o.sitePrefix = env("LUMORA_SITE_PREFIX");
    o.operatorName = env("LUMORA_OPERATOR_NAME");
    o.operatorContact = env("LUMORA_OPERATOR_CONTACT");
    o.devIdentity = truthy(env("LUMORA_DEV_IDENTITY"));
    o.adminToken = env("LUMORA_ADMIN_TOKEN");
    if (auto t = env("LUMORA_THREADS"); !t.empty() && !parseInt(t, 4, 1024, o.threads)) {
        message = "LUMORA_THREADS must be 4..1024";
        return ParseOutcome::Error;
    }

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value;
        auto eq = a.find('=');
        bool inlineValue = a.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inlineValue) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
        }
        auto next = [&](std::string& out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) {
                message = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") return ParseOutcome::Help;
        if (a == "--dev-identity")
            o.devIdentity = true;
        else if (a == "--access-log")
            o.accessLog = true;
        else if (a == "--no-web")
            noWeb = true;
        else if (!next(v))
            return ParseOutcome::Error;
        else if (a == "--host")
            o.host = v;
        else if (a == "--port") {
            if (!parseInt(v, 0, 65535, o.port)) {
                message = "--port must be 0..65535";
                return ParseOutcome::Error;
            }
        } else if (a == "--db")
            o.dbPath = v;
        else if (a == "--data")
            o.dataDir = v;
        else if (a == "--web-root")
            webRoot = v;
        else if (a == "--update-manifest")
            o.updateManifest = v;
        else if (a == "--allow-origin")
            o.allowedOrigins.push_back(v);
        else if (a == "--site-base")
            o.siteBase = v;
        else if (a == "--site-prefix")
            o.sitePrefix = v;
        else if (a == "--operator-name")
            o.operatorName = v;
        else if (a == "--operator-contact")
            o.operatorContact = v;
        else if (a == "--fixed-captcha-answer") {
            auto answer = domain::checkFixedCaptchaAnswer(v);
            if (!answer) {
                message = "--fixed-captcha-answer must be 1 to 8 of " + domain::captchaAlphabet();
                return ParseOutcome::Error;
            }
            o.fixedCaptchaAnswer = *answer;
        } else if (a == "--threads") {
            if (!parseInt(v, 4, 1024, o.threads)) {
                message = "--threads must be 4..1024";
                return ParseOutcome::Error;
            }
        } else {
            message = "unknown option " + a + " (see --help)";
            return ParseOutcome::Error;
        }
    }

    for (auto& origin : o.allowedOrigins)
        if (!validOrigin(origin)) {
            message = "allowed origin \"" + origin + "\" must look like scheme://host[:port]";
            return ParseOutcome::Error;
        }
    if (!o.siteBase.empty()) {
        while (!o.siteBase.empty() && o.siteBase.back() == '/') o.siteBase.pop_back();
        if (!validOrigin(o.siteBase)) {
            message = "site base must look like scheme://host[:port]";
            return ParseOutcome::Error;
        }
    }
    const std::pair<const char*, std::string*> operatorFields[] = {{"operator name", &o.operatorName},
                                                                   {"operator contact", &o.operatorContact}};
    for (auto [what, value] : operatorFields) {
        *value = utf8::trim(*value);
        // One line of plain text: it is printed into every policy page.
        if (utf8::hasControl(*value) || utf8::length(*value) > 200) {
            message = std::string(what) + " must be one line of at most 200 characters";
            return ParseOutcome::Error;
        }
    }
    while (!o.sitePrefix.empty() && o.sitePrefix.back() == '/') o.sitePrefix.pop_back();
    if (!o.sitePrefix.empty() && (o.sitePrefix[0] != '/' || o.sitePrefix.find("..") != std::string::npos ||
                                  o.sitePrefix.find_first_of("()[]{}*+?.\\^$| ") != std::string::npos)) {
        message = "site prefix must be a plain path such as /site";
        return ParseOutcome::Error;
    }
    if (o.dbPath.empty()) o.dbPath = defaultDbPath();
    if (o.dataDir.empty()) o.dataDir = defaultDataDir();
    o.webRoot = noWeb ? "" : (webRoot.empty() ? defaultWebRoot() : webRoot);
    return ParseOutcome::Run;
}

}  // namespace lumora
