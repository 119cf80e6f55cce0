#include "domain/dev_identity.h"

#include "domain/ids.h"

namespace lumora::domain {

std::string DevIdentityProvider::issue(const std::string& provider, const std::string& user, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    for (auto it = codes_.begin(); it != codes_.end();)
        it = it->second.expiresAt < nowMs ? codes_.erase(it) : std::next(it);
    std::string code = randomToken();
    codes_[code] = Pending{provider, user, nowMs + 5 * 60 * 1000};
    return code;
}

std::optional<PlatformIdentity> DevIdentityProvider::redeem(const std::string& provider,
                                                            const std::string& code, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    auto it = codes_.find(code);
    if (it == codes_.end()) return std::nullopt;
    Pending p = it->second;
    if (p.provider != provider) return std::nullopt;
    codes_.erase(it);
    if (p.expiresAt < nowMs) return std::nullopt;
    return PlatformIdentity{"dev-" + provider + ":" + p.user, p.user};
}

}  // namespace lumora::domain
