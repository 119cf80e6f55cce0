#include "domain/rate_limiter.h"

#include <algorithm>

namespace lumora::domain {

bool RateLimiter::allow(const std::string& key, int64_t nowMs) {
    if (burst_ <= 0) return true;  // switched off
    std::lock_guard lock(mutex_);
    double perMs = burst_ / static_cast<double>(windowMs_);
    if (buckets_.size() > 50000) {
        // Forget keys that have refilled completely; they would start full anyway.
        for (auto it = buckets_.begin(); it != buckets_.end();)
            it = (it->second.tokens + (nowMs - it->second.last) * perMs >= burst_) ? buckets_.erase(it)
                                                                                   : std::next(it);
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, nowMs});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens =
            std::min(burst_, b.tokens + static_cast<double>(std::max<int64_t>(0, nowMs - b.last)) * perMs);
        b.last = nowMs;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

int RateLimiter::retryAfterSeconds() const {
    if (burst_ <= 0) return 1;
    return std::max(1, static_cast<int>(windowMs_ / burst_ / 1000) + 1);
}

}  // namespace lumora::domain
