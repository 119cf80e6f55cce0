#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumora {

struct RateRule {
    double burst;      // calls allowed at once
    int64_t windowMs;  // time to refill the whole budget
};

// Everything a self-hoster can set; filled from flags and environment variables by parseOptions.
struct ServiceOptions {
    std::string host = "127.0.0.1";
    int port = 8787;       // 0: pick a free port
    std::string dbPath;    // the SQLite file
    std::string database;  // a postgresql:// address instead of the file; may carry a password
    std::string dataDir;
    std::string webRoot;                                         // empty: the web edition is not served
    std::string updateManifest;                                  // empty: <dataDir>/update.json
    std::vector<std::string> allowedOrigins = {"lumora://app"};  // plus the service's own origins
    std::string
        siteBase;  // origin of the maker's site pages when they live elsewhere (added to the CORS list)
    std::string sitePrefix;  // path prefix of the site pages on this server ("" = at the root)
    // Who runs this service, shown in the policy pages and articles; empty: a visible "not set" note.
    std::string operatorName;
    std::string operatorContact;
    bool devIdentity = false;
    std::string adminToken;          // enables the feedback review calls when set
    std::string fixedCaptchaAnswer;  // automated tests only: every picture code has this answer (upper case)
    int threads = 16;                // threads that run requests; waiting connections need none
    bool accessLog = false;
    size_t bodyLimit = 1 << 20;      // every JSON body except the cloud copies (after decompression)
    size_t dataBodyLimit = 4 << 20;  // POST mine/data
    // A compressed body may inflate at most this many times its size (past the first 64 KiB).
    double inflateRatio = 100;
    int maxConnections = 512;                // open connections in total
    int maxConnectionsPerAddress = 32;       // open connections of one client address
    int headerTimeoutSec = 10;               // for a whole head from its first byte; also to start one
    int bodyTimeoutSec = 60;                 // from the head until the reply is written
    int idleTimeoutSec = 5;                  // keep-alive; idle connections go first when others wait
    RateRule signInRule{10, 60'000};         // per client address and per user name
    RateRule resetRule{5, 10 * 60'000};      // password reset, per client address
    RateRule captchaRule{30, 60'000};        // picture codes, per client address
    RateRule textCheckRule{120, 60'000};     // text checks, per client address
    RateRule feedbackRule{10, 10 * 60'000};  // feedback, per client address
    RateRule readRule{120, 60'000};          // reads that name an installation, per client address
    RateRule catalogueRule{600, 60'000};     // other API reads (catalogues, articles), per client address
    RateRule newAccountRule{20, 3'600'000};  // account rows created by a read, per client address
    // An account row created by a read and never written is removed this long after it was last seen.
    int64_t unusedAccountExpiryMs = int64_t{30} * 86'400'000;
    std::function<int64_t()> clock;  // empty: the system clock
};

}  // namespace lumora
