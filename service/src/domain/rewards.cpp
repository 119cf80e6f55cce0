/*
 * Grants growth points for invitations, daily shares, store reviews and feature votes, and lists
 * the features with their votes. The rewarding methods follow one pattern: a conditional UPDATE or
 * INSERT tries to claim the reward, and its count of changed rows decides whether addPoints runs.
 * A repeated request therefore succeeds with a reward of 0 instead of failing. Keep the claim and
 * the points inside the same change() call, with the claim first. The growth object in the replies
 * is read after the points are added, so it shows the new total.
 */
#include <algorithm>
#include <map>

#include "domain/backend.h"
#include "domain/ids.h"
#include "util/utf8.h"

namespace lumora::domain {

namespace {
// Limits ids to 1 to 40 ASCII letters, digits, "-" or "_". It is the only check on a voted id when
// no feature list is configured, so it bounds what can enter the votes table.
bool wellFormedFeatureId(const std::string& id) {
    if (id.empty() || id.size() > 40) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}
}  // namespace

// Binds the caller to an inviter once and rewards both sides. The binding is permanent as far as
// this method goes: a later call with another valid code reports the first inviter and pays
// nothing.
Result<json> Backend::invite(const std::string& anonId, const std::string& rawCode) {
    std::string code = utf8::trim(rawCode);
    // Only ASCII a to z are raised, so " ab2cde " becomes "AB2CDE" after trimming. This must
    // precede isInviteCode, which accepts capitals only.
    std::transform(code.begin(), code.end(), code.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    if (!isInviteCode(code)) return badRequest("invalid_code", "无效邀请码");
    return change([&](store::Session& s) -> Result<json> {
        Account me = ensureAccount(s, anonId);
        // Tested before the existing binding, so entering one's own code is an error even for an
        // account that already has an inviter.
        if (me.inviteCode == code) return badRequest("self_invite", "不能填写自己的邀请码");
        auto alreadyBound = [&](const std::string& by) {
            return json{{"ok", true},
                        {"alreadyBound", true},
                        {"reward", 0},
                        {"invitedBy", by},
                        {"growth", growth::object(pointsOf(s, anonId))}};
        };
        if (me.invitedBy) return alreadyBound(*me.invitedBy);
        auto inviter = find(s, "invite_code", code);
        if (!inviter) return badRequest("invalid_code", "无效邀请码");
        // The IS NULL condition makes the UPDATE the final judge: if the account was bound after
        // it was read above, no row changes, the stored inviter is read afresh and no points are
        // given.
        if (s.prepare("UPDATE accounts SET invited_by=? WHERE anon_id=? AND invited_by IS NULL")
                .bind(1, code)
                .bind(2, anonId)
                .run() != 1)
            return alreadyBound(find(s, "anon_id", anonId)->invitedBy.value_or(""));
        addPoints(s, anonId, growth::kInvitee, "invited");
        // The inviter's entry names the invited account, so several invitations by one inviter
        // stay distinguishable.
        addPoints(s, inviter->anonId, growth::kInviter, "invite:" + anonId);
        return json{{"ok", true},
                    {"alreadyBound", false},
                    {"reward", growth::kInvitee},
                    {"invitedBy", code},
                    {"growth", growth::object(pointsOf(s, anonId))}};
    });
}

// Rewards the first share of a day. The day key is taken once before the change, so the comparison
// and the stored value cannot fall on different sides of midnight.
Result<json> Backend::share(const std::string& anonId) {
    const std::string today = dayKey(clock_());
    return change([&](store::Session& s) -> Result<json> {
        ensureAccount(s, anonId);
        // Once a day, decided by the UPDATE itself.
        const bool first =
            s.prepare("UPDATE accounts SET last_share_day=? WHERE anon_id=? AND last_share_day<>?")
                .bind(1, today)
                .bind(2, anonId)
                .bind(3, today)
                .run() == 1;
        // A second share on the same day matches no row in the UPDATE, so first is false and the
        // reply carries alreadyToday with reward 0.
        if (first) addPoints(s, anonId, growth::kShare, "share");
        return json{{"ok", true},
                    {"alreadyToday", !first},
                    {"reward", first ? growth::kShare : 0},
                    {"growth", growth::object(pointsOf(s, anonId))}};
    });
}

Result<json> Backend::storeReview(const std::string& anonId) {
    return change([&](store::Session& s) -> Result<json> {
        ensureAccount(s, anonId);
        // review_done goes from 0 to 1 and is not reset here, so the reward is given once per
        // account and not once per day.
        const bool first = s.prepare("UPDATE accounts SET review_done=1 WHERE anon_id=? AND review_done=0")
                               .bind(1, anonId)
                               .run() == 1;
        if (first) addPoints(s, anonId, growth::kStoreReview, "store-review");
        return json{{"ok", true},
                    {"alreadyDone", !first},
                    {"reward", first ? growth::kStoreReview : 0},
                    {"growth", growth::object(pointsOf(s, anonId))}};
    });
}

// Lists vote totals, marking the caller's votes of today. Without an anonId the totals are the
// same and votedToday is false throughout.
Result<json> Backend::features(const std::optional<std::string>& anonId) {
    std::map<std::string, int64_t> counts;
    std::set<std::string> mine;
    storage_.read([&](store::Session& s) {
        {
            auto st = s.prepare("SELECT feature_id, count(*) FROM votes GROUP BY feature_id");
            while (st.step()) counts[st.text(0)] = st.integer(1);
        }
        if (anonId) {
            auto st = s.prepare("SELECT feature_id FROM votes WHERE anon_id=? AND day=?");
            st.bind(1, *anonId).bind(2, dayKey(clock_()));
            while (st.step()) mine.insert(st.text(0));
        }
    });
    // A configured list decides both order and content: ids without votes appear with 0, and votes
    // for ids outside it are left out. With no list, the ids that have votes are shown, in the
    // sorted order of the map.
    std::vector<std::string> ids = featureIds_;
    if (ids.empty())
        for (auto& [id, n] : counts) ids.push_back(id);
    json list = json::array();
    for (auto& id : ids) {
        auto it = counts.find(id);
        list.push_back(
            {{"id", id}, {"votes", it == counts.end() ? 0 : it->second}, {"votedToday", mine.count(id) > 0}});
    }
    return json{{"ok", true}, {"features", std::move(list)}};
}

// Records a vote for today and returns the new total. An anonymous installation is not enough: the
// account needs a username or a linked wxId or dyId.
Result<json> Backend::vote(const std::string& anonId, const std::string& featureId) {
    bool known = featureIds_.empty()
                     ? wellFormedFeatureId(featureId)
                     : std::find(featureIds_.begin(), featureIds_.end(), featureId) != featureIds_.end();
    if (!known) return ApiError{404, "invalid_feature", "没有这个功能"};
    const std::string today = dayKey(clock_());
    return change([&](store::Session& s) -> Result<json> {
        auto me = find(s, "anon_id", anonId);
        // The deleted case is told apart first; otherwise such a caller would be asked to log in.
        if (!me && isDeleted(s, anonId)) return accountDeleted();
        if (!me || (!me->username && !me->wxId && !me->dyId))
            return ApiError{401, "login_required", "请先登录账号后再投票"};
        int inserted =
            s.prepare("INSERT INTO votes(feature_id,anon_id,day) VALUES(?,?,?) ON CONFLICT DO NOTHING")
                .bind(1, featureId)
                .bind(2, anonId)
                .bind(3, today)
                .run();
        // A vote that conflicts with an existing row inserts nothing, so inserted is 0 and no
        // points follow, yet the reply still says votedToday.
        int64_t reward = inserted == 1 ? growth::kVote : 0;
        if (reward > 0) addPoints(s, anonId, reward, "vote:" + featureId);
        int64_t votes = 0;
        {
            // Counted after the INSERT, so the total includes the vote just cast.
            auto st = s.prepare("SELECT count(*) FROM votes WHERE feature_id=?");
            st.bind(1, featureId);
            if (st.step()) votes = st.integer(0);
        }
        return json{{"ok", true},
                    {"votedToday", true},
                    {"reward", reward},
                    {"votes", votes},
                    {"growth", growth::object(pointsOf(s, anonId))}};
    });
}

}  // namespace lumora::domain
