// One HTTPS GET with libcurl: HTTPS only, also after redirects, with a deadline and a cancel flag.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lumora {

struct HttpsRequest {
    std::string url;
    std::chrono::steady_clock::time_point deadline;
    std::string ca_bundle;                      // empty: the system's trust store
    std::size_t max_bytes = 0;                  // 0: no limit
    const std::atomic<bool>* cancel = nullptr;  // set to abandon the transfer
};

struct HttpsAnswer {
    long status = 0;
    std::string body;
};

// Fails with the client's own error text on network failures and time-outs; any status is an answer.
Result<HttpsAnswer> https_get(const HttpsRequest& request);

}  // namespace lumora
