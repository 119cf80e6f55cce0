#pragma once

#include <cstdint>
#include <string>

#include "store/storage.h"

namespace lumora::domain {

// Token bucket per key: `burst` calls at once, refilled evenly over `windowMs`. The budgets live in the
// storage's shared state, so every instance of the service spends from the same ones.
class RateLimiter {
  public:
    RateLimiter(store::SharedState& state, std::string name, double burst, int64_t windowMs)
        : state_(state), name_(std::move(name)), burst_(burst), windowMs_(windowMs) {}
    // True when the call may go ahead (and takes a token); false when the key is over its budget.
    bool allow(const std::string& key, int64_t nowMs);
    // Seconds until a token is back, for Retry-After.
    int retryAfterSeconds() const;

  private:
    store::SharedState& state_;
    std::string name_;
    double burst_;
    int64_t windowMs_;
};

}  // namespace lumora::domain
