#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/storage.h"

namespace lumora::domain {

struct PlatformIdentity {
    std::string subject;  // stable per platform user ("dev-wx:alice")
    std::string nick;
};

// Stand-in for the WeChat and Douyin authorisation servers when they cannot be reached (development and
// tests): it issues one-time codes for a named user and redeems only codes it issued itself, at whichever
// instance of the service.
class DevIdentityProvider {
  public:
    explicit DevIdentityProvider(store::SharedState& state) : state_(state) {}
    std::string issue(const std::string& provider, const std::string& user, int64_t nowMs);
    std::optional<PlatformIdentity> redeem(const std::string& provider, const std::string& code,
                                           int64_t nowMs);

  private:
    store::SharedState& state_;
};

}  // namespace lumora::domain
