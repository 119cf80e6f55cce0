/*
 * Spends tokens from a per-key bucket in the shared state and estimates the wait after a refusal.
 */
#include "domain/rate_limiter.h"

#include <algorithm>

namespace lumora::domain {

bool RateLimiter::allow(const std::string& key, int64_t nowMs) {
    if (burst_ <= 0) return true;  // switched off
    return state_.takeToken(name_, key, burst_, windowMs_, nowMs);
}

int RateLimiter::retryAfterSeconds() const {
    if (burst_ <= 0) return 1;
    // With a burst of 10 over 60000 ms a token returns every 6 s, so this gives 7.
    return std::max(1, static_cast<int>(windowMs_ / burst_ / 1000) + 1);
}

}  // namespace lumora::domain
