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
    int port = 8787;  // 0: pick a free port
    std::string dbPath;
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
    int threads = 96;
    bool accessLog = false;
    size_t bodyLimit = 1 << 20;              // every JSON body except the cloud copies
    size_t dataBodyLimit = 4 << 20;          // POST mine/data
    RateRule signInRule{10, 60'000};         // per client address and per user name
    RateRule resetRule{5, 10 * 60'000};      // password reset, per client address
    RateRule captchaRule{30, 60'000};        // picture codes, per client address
    RateRule textCheckRule{120, 60'000};     // text checks, per client address
    RateRule feedbackRule{10, 10 * 60'000};  // feedback, per client address
    std::function<int64_t()> clock;          // empty: the system clock
};

}  // namespace lumora
