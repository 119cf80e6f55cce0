#pragma once

#include <array>
#include <map>
#include <mutex>
#include <unordered_map>

#include "store/storage.h"

namespace lumora::store {

// Rate-limit budgets and one-time codes in this process only: right for one instance per database.
class MemorySharedState final : public SharedState {
  public:
    explicit MemorySharedState(size_t maxCodes = 40000) : maxCodes_(maxCodes) {}
    bool takeToken(const std::string& bucket, const std::string& key, double burst, int64_t windowMs,
                   int64_t nowMs) override;
    void putCode(const std::string& kind, const std::string& token, const std::string& value,
                 int64_t expiresAt, int64_t nowMs) override;
    std::optional<std::string> takeCode(const std::string& kind, const std::string& token,
                                        int64_t nowMs) override;
    void prune(int64_t nowMs) override;

  private:
    struct Bucket {
        double tokens;
        int64_t last;
        double burst;
        double perMs;
    };
    // Budgets are spread over stripes so that unrelated keys do not wait for one lock.
    struct Stripe {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
    };
    struct Code {
        std::string kind;
        std::string value;
        int64_t expiresAt;
    };
    void pruneCodes(int64_t nowMs);
    std::array<Stripe, 16> stripes_;
    size_t maxCodes_;
    std::mutex codesMutex_;
    std::map<std::string, Code> codes_;  // by token (random, so the order says nothing)
    int64_t nextCodePrune_ = 0;
};

}  // namespace lumora::store
