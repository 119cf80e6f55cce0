/*
 * Issues and redeems short-lived sign-in codes through the shared state, filed under "dev-" plus
 * the provider, so a code can be redeemed only under the provider it was issued for.
 */
#include "domain/dev_identity.h"

#include "domain/ids.h"

namespace lumora::domain {

std::string DevIdentityProvider::issue(const std::string& provider, const std::string& user, int64_t nowMs) {
    std::string code = randomToken();
    // The code expires 300000 ms (five minutes) after nowMs.
    state_.putCode("dev-" + provider, code, user, nowMs + 5 * 60 * 1000, nowMs);
    return code;
}

std::optional<PlatformIdentity> DevIdentityProvider::redeem(const std::string& provider,
                                                            const std::string& code, int64_t nowMs) {
    // A code of the other platform stays for its own.
    auto user = state_.takeCode("dev-" + provider, code, nowMs);
    if (!user) return std::nullopt;
    // For provider "wx" and user "alice" the subject is "dev-wx:alice" and the nick "alice".
    return PlatformIdentity{"dev-" + provider + ":" + *user, *user};
}

}  // namespace lumora::domain
