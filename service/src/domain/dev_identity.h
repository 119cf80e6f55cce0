#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace lumora::domain {

struct PlatformIdentity {
    std::string subject;  // stable per platform user ("dev-wx:alice")
    std::string nick;
};

// Stand-in for the WeChat and Douyin authorisation servers when they cannot be reached (development and
// tests): it issues one-time codes for a named user and redeems only codes it issued itself.
class DevIdentityProvider {
  public:
    std::string issue(const std::string& provider, const std::string& user, int64_t nowMs);
    std::optional<PlatformIdentity> redeem(const std::string& provider, const std::string& code,
                                           int64_t nowMs);

  private:
    struct Pending {
        std::string provider;
        std::string user;
        int64_t expiresAt;
    };
    std::mutex mutex_;
    std::map<std::string, Pending> codes_;
};

}  // namespace lumora::domain
