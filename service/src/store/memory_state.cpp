/*
 * Keeps token-bucket rate limits and single-use codes in memory. Budgets live in stripes chosen by
 * key hash, each with its own mutex, while codes share one map and one mutex. Nothing runs in the
 * background: budgets refill by arithmetic when touched, and stale entries go during later calls
 * or through prune(). Times come from the caller in milliseconds.
 */
#include "store/memory_state.h"

#include <algorithm>
#include <functional>

namespace lumora::store {

namespace {
constexpr size_t kBucketsPerStripe = 50000 / 16;

// With burst 10 and a 60000 ms window, 4 tokens become 6 after 12000 ms. A clock that steps back
// adds nothing, and the result never exceeds burst.
double refilled(const auto& b, int64_t nowMs) {
    return std::min(b.burst, b.tokens + static_cast<double>(std::max<int64_t>(0, nowMs - b.last)) * b.perMs);
}
}  // namespace

bool MemorySharedState::takeToken(const std::string& bucket, const std::string& key, double burst,
                                  int64_t windowMs, int64_t nowMs) {
    if (burst <= 0) return true;  // switched off
    std::string id = bucket + '\n' + key;
    Stripe& s = stripes_[std::hash<std::string>{}(id) % stripes_.size()];
    const double perMs = burst / static_cast<double>(std::max<int64_t>(1, windowMs));
    std::lock_guard lock(s.mutex);
    if (s.buckets.size() > kBucketsPerStripe) {
        // Forget keys that have refilled completely; they would start full anyway.
        std::erase_if(s.buckets, [&](auto& e) { return refilled(e.second, nowMs) >= e.second.burst; });
    }
    auto [it, fresh] = s.buckets.try_emplace(std::move(id), Bucket{burst, nowMs, burst, perMs});
    Bucket& b = it->second;
    if (!fresh) {
        // The new limits apply before the refill, so a lowered burst also cuts down tokens saved
        // earlier.
        b.burst = burst;
        b.perMs = perMs;
        b.tokens = refilled(b, nowMs);
        // Never moves back, or the same stretch of time would be credited twice.
        b.last = std::max(b.last, nowMs);
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

void MemorySharedState::putCode(const std::string& kind, const std::string& token, const std::string& value,
                                int64_t expiresAt, int64_t nowMs) {
    std::lock_guard lock(codesMutex_);
    if (nowMs >= nextCodePrune_ || codes_.size() >= maxCodes_) pruneCodes(nowMs);
    if (codes_.size() >= maxCodes_) codes_.erase(codes_.begin());  // a flood only evicts random other codes
    codes_[token] = Code{kind, value, expiresAt};
}

std::optional<std::string> MemorySharedState::takeCode(const std::string& kind, const std::string& token,
                                                       int64_t nowMs) {
    std::lock_guard lock(codesMutex_);
    auto it = codes_.find(token);
    // Asking with the wrong kind leaves the code in place for its proper use.
    if (it == codes_.end() || it->second.kind != kind) return std::nullopt;
    Code code = std::move(it->second);
    // Removed before the expiry check, so an expired code is used up as well. A code still counts
    // at exactly expiresAt.
    codes_.erase(it);
    if (code.expiresAt < nowMs) return std::nullopt;
    return std::move(code.value);
}

void MemorySharedState::prune(int64_t nowMs) {
    {
        std::lock_guard lock(codesMutex_);
        pruneCodes(nowMs);
    }
    for (auto& s : stripes_) {
        std::lock_guard lock(s.mutex);
        std::erase_if(s.buckets, [&](auto& e) { return refilled(e.second, nowMs) >= e.second.burst; });
    }
}

// The caller must already hold codesMutex_, which is not recursive.
void MemorySharedState::pruneCodes(int64_t nowMs) {
    std::erase_if(codes_, [&](auto& e) { return e.second.expiresAt < nowMs; });
    nextCodePrune_ = nowMs + 10'000;
}

}  // namespace lumora::store
