#include <algorithm>
#include <map>

#include "domain/backend.h"
#include "domain/ids.h"
#include "util/utf8.h"

namespace lumora::domain {

namespace {
bool wellFormedFeatureId(const std::string& id) {
    if (id.empty() || id.size() > 40) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}
}  // namespace

Result<json> Backend::invite(const std::string& anonId, const std::string& rawCode) {
    std::string code = utf8::trim(rawCode);
    std::transform(code.begin(), code.end(), code.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    if (!isInviteCode(code)) return badRequest("invalid_code", "无效邀请码");
    auto lock = db_.lock();
    store::Transaction tx(db_);
    Account me = ensureAccount(anonId);
    if (me.inviteCode == code) return badRequest("self_invite", "不能填写自己的邀请码");
    if (me.invitedBy) {
        return json{{"ok", true},
                    {"alreadyBound", true},
                    {"reward", 0},
                    {"invitedBy", *me.invitedBy},
                    {"growth", growth::object(me.points)}};
    }
    auto inviter = find("invite_code", code);
    if (!inviter) return badRequest("invalid_code", "无效邀请码");
    db_.prepare("UPDATE accounts SET invited_by=? WHERE anon_id=?").bind(1, code).bind(2, anonId).run();
    addPoints(anonId, growth::kInvitee, "invited");
    addPoints(inviter->anonId, growth::kInviter, "invite:" + anonId);
    tx.commit();
    return json{{"ok", true},
                {"alreadyBound", false},
                {"reward", growth::kInvitee},
                {"invitedBy", code},
                {"growth", growth::object(me.points + growth::kInvitee)}};
}

Result<json> Backend::share(const std::string& anonId) {
    auto lock = db_.lock();
    store::Transaction tx(db_);
    Account me = ensureAccount(anonId);
    std::string today = dayKey(clock_());
    if (me.lastShareDay == today) {
        return json{
            {"ok", true}, {"alreadyToday", true}, {"reward", 0}, {"growth", growth::object(me.points)}};
    }
    db_.prepare("UPDATE accounts SET last_share_day=? WHERE anon_id=?").bind(1, today).bind(2, anonId).run();
    addPoints(anonId, growth::kShare, "share");
    tx.commit();
    return json{{"ok", true},
                {"alreadyToday", false},
                {"reward", growth::kShare},
                {"growth", growth::object(me.points + growth::kShare)}};
}

Result<json> Backend::storeReview(const std::string& anonId) {
    auto lock = db_.lock();
    store::Transaction tx(db_);
    Account me = ensureAccount(anonId);
    if (me.reviewDone) {
        return json{
            {"ok", true}, {"alreadyDone", true}, {"reward", 0}, {"growth", growth::object(me.points)}};
    }
    db_.prepare("UPDATE accounts SET review_done=1 WHERE anon_id=?").bind(1, anonId).run();
    addPoints(anonId, growth::kStoreReview, "store-review");
    tx.commit();
    return json{{"ok", true},
                {"alreadyDone", false},
                {"reward", growth::kStoreReview},
                {"growth", growth::object(me.points + growth::kStoreReview)}};
}

Result<json> Backend::features(const std::optional<std::string>& anonId) {
    auto lock = db_.lock();
    std::map<std::string, int64_t> counts;
    {
        auto st = db_.prepare("SELECT feature_id, count(*) FROM votes GROUP BY feature_id");
        while (st.step()) counts[st.text(0)] = st.integer(1);
    }
    std::set<std::string> mine;
    if (anonId) {
        auto st = db_.prepare("SELECT feature_id FROM votes WHERE anon_id=? AND day=?");
        st.bind(1, *anonId).bind(2, dayKey(clock_()));
        while (st.step()) mine.insert(st.text(0));
    }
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

Result<json> Backend::vote(const std::string& anonId, const std::string& featureId) {
    bool known = featureIds_.empty()
                     ? wellFormedFeatureId(featureId)
                     : std::find(featureIds_.begin(), featureIds_.end(), featureId) != featureIds_.end();
    if (!known) return ApiError{404, "invalid_feature", "没有这个功能"};
    auto lock = db_.lock();
    store::Transaction tx(db_);
    auto me = find("anon_id", anonId);
    if (!me || (!me->username && !me->wxId && !me->dyId))
        return ApiError{401, "login_required", "请先登录账号后再投票"};
    int inserted = db_.prepare("INSERT OR IGNORE INTO votes(feature_id,anon_id,day) VALUES(?,?,?)")
                       .bind(1, featureId)
                       .bind(2, anonId)
                       .bind(3, dayKey(clock_()))
                       .run();
    int64_t reward = inserted == 1 ? growth::kVote : 0;
    if (reward > 0) addPoints(anonId, reward, "vote:" + featureId);
    int64_t votes = 0;
    {
        auto st = db_.prepare("SELECT count(*) FROM votes WHERE feature_id=?");
        st.bind(1, featureId);
        if (st.step()) votes = st.integer(0);
    }
    tx.commit();
    return json{{"ok", true},
                {"votedToday", true},
                {"reward", reward},
                {"votes", votes},
                {"growth", growth::object(me->points + reward)}};
}

}  // namespace lumora::domain
