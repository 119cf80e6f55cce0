#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lumora::domain {

// Token bucket per key: `burst` calls at once, refilled evenly over `windowMs`.
class RateLimiter {
  public:
    RateLimiter(double burst, int64_t windowMs) : burst_(burst), windowMs_(windowMs) {}
    // True when the call may go ahead (and takes a token); false when the key is over its budget.
    bool allow(const std::string& key, int64_t nowMs);
    // Seconds until a token is back, for Retry-After.
    int retryAfterSeconds() const;

  private:
    struct Bucket {
        double tokens;
        int64_t last;
    };
    double burst_;
    int64_t windowMs_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace lumora::domain
