#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/dev_identity.h"
#include "domain/text_check.h"
#include "store/storage.h"
#include "util/result.h"

namespace lumora::domain {

using nlohmann::json;
using Clock = std::function<int64_t()>;  // milliseconds since the epoch

// Growth points for each way of earning them, and the level rule shown to users.
namespace growth {
inline constexpr int64_t kInviter = 100;
inline constexpr int64_t kInvitee = 100;
inline constexpr int64_t kShare = 20;
inline constexpr int64_t kVote = 2;
inline constexpr int64_t kStoreReview = 50;
inline constexpr int64_t kFeedbackAccepted = 30;
inline constexpr int64_t kFirstWechat = 30;
inline constexpr int64_t kFirstDouyin = 30;
inline int64_t level(int64_t points) {
    return points / 100 + 1;
}
json object(int64_t points);
}  // namespace growth

// The fourteen kinds of user data that cloud copies hold.
const std::set<std::string>& cloudKinds();

// The answer to every call that names a deleted account's identifier: the account has ended for good, on
// every device, and nothing is stored under its identifier again.
inline ApiError accountDeleted() {
    return ApiError{410, "account_deleted", "该账号已注销"};
}

// Calendar day (YYYY-MM-DD) of the users' time zone (China, UTC+8), for the once-a-day rules.
std::string dayKey(int64_t nowMs);

// Accounts, rewards, cloud copies and feedback over the storage. Every method names the identifier it acts
// for and touches only that identifier's rows; every change is one write of a group commit, whole or not at
// all, and answered once it is durable. Changes that pay or bind once check their condition in the UPDATE
// itself, so that service instances sharing one database cannot both pay.
class Backend {
  public:
    Backend(store::Storage& storage, Clock clock, const TextChecker& words,
            std::vector<std::string> featureIds)
        : storage_(storage), clock_(std::move(clock)), words_(words), featureIds_(std::move(featureIds)) {}

    // accounts.cpp
    // Reads the account, creating its row when there is none and `mayCreate` allows it (else 429).
    Result<json> sync(const std::string& anonId, const std::function<bool()>& mayCreate = {});
    // Removes the rows that a read created, that nothing ever wrote, and that nobody has read for
    // `unusedExpiryMs`; the number removed.
    int sweepUnused();
    void setUnusedExpiry(int64_t ms) { unusedExpiryMs_ = ms; }
    Result<json> loginWithPassword(const std::string& username, const std::string& password);
    Result<json> loginWithPlatform(const std::string& provider, const PlatformIdentity& who,
                                   const std::string& anonId);
    Result<json> bind(const std::string& anonId, const std::string& username, const std::string& password);
    Result<json> rename(const std::string& anonId, const std::string& username);
    Result<json> changePassword(const std::string& anonId, const std::string& current,
                                const std::string& next);
    Result<json> resetPassword(const std::string& username, const std::string& numLast4,
                               const std::string& next);
    Result<json> saveProfile(const std::string& anonId, const std::string& logo, const std::string& title);
    Result<json> setPersonalize(const std::string& anonId, bool on);
    Result<json> deleteAccount(const std::string& anonId, const std::string& username);

    // rewards.cpp
    Result<json> invite(const std::string& anonId, const std::string& code);
    Result<json> share(const std::string& anonId);
    Result<json> storeReview(const std::string& anonId);
    Result<json> features(const std::optional<std::string>& anonId);
    Result<json> vote(const std::string& anonId, const std::string& featureId);

    // feedback.cpp
    Result<json> submitFeedback(const std::optional<std::string>& anonId, const std::string& type,
                                const std::string& content, const std::string& contact,
                                const std::string& product);
    Result<json> lastFeedback(const std::string& anonId);
    Result<json> reviewFeedback(int64_t id, const std::string& status, const std::string& reply);

    // cloud_data.cpp
    Result<json> saveCloudData(const std::string& anonId, const std::string& kind,
                               const std::string& dataJson);
    Result<json> cloudData(const std::string& anonId, const std::string& kind);

    int64_t now() const { return clock_(); }

  private:
    struct Account {
        std::string anonId, numId, inviteCode;
        std::optional<std::string> username, passwordHash, wxId, dyId, invitedBy;
        std::string wxNick, dyNick, profileLogo, profileTitle, lastShareDay;
        int64_t createdAt = 0, points = 0, seenAt = 0;
        bool wxRewarded = false, dyRewarded = false, reviewDone = false, personalRec = true;
        bool written = true;  // something was stored for it, so the row stays
    };
    // Thrown inside a write that reaches a deleted identifier; change() answers it as accountDeleted().
    struct DeletedIdentifier {};
    // Runs `fn` as one write: its changes stay when it answers a value and are taken back when it answers a
    // refusal. A unique key taken by another request at the same moment gets one more try, which then sees
    // that request's row.
    Result<json> change(const std::function<Result<json>(store::Session&)>& fn);
    std::optional<Account> find(store::Session& s, const char* column, const std::string& value);
    std::optional<Account> findNow(const char* column, const std::string& value);
    // True when the account of `anonId` was deleted. Only asked when its row is missing: a deleted account
    // has no row, and a row is never made for a deleted identifier.
    static bool isDeleted(store::Session& s, const std::string& anonId);
    // `write`: the caller is about to store something for the account, which keeps its row for good.
    // Throws DeletedIdentifier for a deleted account rather than making it a new row.
    Account ensureAccount(store::Session& s, const std::string& anonId, bool write = true);
    std::string createAccount(store::Session& s, const std::string& preferredAnonId, bool written);
    void addPoints(store::Session& s, const std::string& anonId, int64_t points, const std::string& reason);
    int64_t pointsOf(store::Session& s, const std::string& anonId);
    json signInReply(const Account& a);
    Status checkUsername(const std::string& username) const;

    store::Storage& storage_;
    Clock clock_;
    const TextChecker& words_;
    std::vector<std::string> featureIds_;  // in display order; empty means any well-formed id
    int64_t unusedExpiryMs_ = int64_t{30} * 86'400'000;
};

}  // namespace lumora::domain
