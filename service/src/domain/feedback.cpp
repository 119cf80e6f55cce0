/*
 * Takes in user feedback, shows a user the latest entry with its answer, and records an operator's
 * verdict on it. An entry is one row in the feedback table: submission inserts it, review sets its
 * status and reply, and the user's lookup reads those back. The rewarded column ties review to the
 * points system, so approval pays out at most once per row. Input is checked before the storage is
 * touched, and refusals come back as error results.
 */
#include "domain/backend.h"
#include "util/utf8.h"

namespace lumora::domain {

Result<json> Backend::submitFeedback(const std::optional<std::string>& anonId, const std::string& type,
                                     const std::string& rawContent, const std::string& rawContact,
                                     const std::string& product) {
    static const std::set<std::string> types = {"suggest", "bug", "praise", "other"};
    // Trimming comes before the length checks, so padding cannot lift a one-character message over
    // the minimum, and the trimmed text is what gets stored.
    std::string content = utf8::trim(rawContent), contact = utf8::trim(rawContact);
    if (!types.count(type)) return badRequest("invalid type", "反馈类型无效");
    size_t n = utf8::length(content);
    if (n < 2) return badRequest("content too short", "内容至少 2 字");
    if (n > 1000) return badRequest("content too long", "内容最多 1000 字");
    // An empty contact passes, since giving one is optional; content has no such control-character
    // check.
    if (utf8::length(contact) > 100 || utf8::hasControl(contact))
        return badRequest("invalid contact", "联系方式最多 100 字");
    return change([&](store::Session& s) -> Result<json> {
        if (anonId) ensureAccount(s, *anonId);
        auto st = s.prepare(
            "INSERT INTO feedback(anon_id,product,type,content,contact,created_at) VALUES(?,?,?,?,?,?) "
            "RETURNING id");
        // Without an anonId the row has no owner, so a later approval of it finds nobody to
        // reward.
        st.bindOptional(1, anonId)
            .bind(2, product)
            .bind(3, type)
            .bind(4, content)
            .bind(5, contact)
            .bind(6, clock_());
        if (!st.step()) throw store::StoreError("the new feedback has no id");
        // The id comes from the RETURNING clause of the INSERT itself, so no second query is
        // needed to learn it.
        const int64_t id = st.integer(0);
        st.run();
        return json{{"ok", true}, {"id", id}};
    });
}

// Returns the newest entry by id. A user who has sent nothing gets a plain ok without a "feedback"
// key, and "replied" is derived from the reply being non-empty.
Result<json> Backend::lastFeedback(const std::string& anonId) {
    json r{{"ok", true}};
    bool deleted = false;
    storage_.read([&](store::Session& s) {
        auto st =
            s.prepare("SELECT content,status,reply FROM feedback WHERE anon_id=? ORDER BY id DESC LIMIT 1");
        st.bind(1, anonId);
        if (st.step()) {
            std::string reply = st.text(2);
            r["feedback"] = {{"content", st.text(0)},
                             {"status", st.text(1)},
                             {"replied", !reply.empty()},
                             {"reply", reply}};
        } else {
            // Looked up only when no row was found, to tell a deleted account from one that has
            // never written.
            deleted = isDeleted(s, anonId);
        }
    });
    if (deleted) return accountDeleted();
    return r;
}

Result<json> Backend::reviewFeedback(int64_t id, const std::string& status, const std::string& reply) {
    if (status != "approved" && status != "rejected" && status != "pending")
        return badRequest("invalid status", "状态只能是 approved、rejected 或 pending");
    if (utf8::length(reply) > 2000) return badRequest("reply too long", "回复最多 2000 字");
    return change([&](store::Session& s) -> Result<json> {
        std::optional<std::string> anonId;
        {
            // The inner block ends the SELECT statement's lifetime before the UPDATE on the same
            // row. An unknown id leaves here with 404, so nothing is written for it.
            auto st = s.prepare("SELECT anon_id FROM feedback WHERE id=?");
            st.bind(1, id);
            if (!st.step()) return ApiError{404, "not found", "没有这条反馈"};
            anonId = st.optionalText(0);
        }
        s.prepare("UPDATE feedback SET status=?, reply=? WHERE id=?")
            .bind(1, status)
            .bind(2, reply)
            .bind(3, id)
            .run();
        // Stays 0 unless this very call pays out. Approving, rejecting and approving again yields
        // the reward, then 0, then 0, because rejection does not reset the rewarded flag. The
        // account lookup stands before the flag UPDATE in the condition, so a missing account does
        // not use up the flag.
        int64_t reward = 0;
        // Each accepted feedback earns its points once, however often it is reviewed again.
        if (status == "approved" && anonId && find(s, "anon_id", *anonId) &&
            s.prepare("UPDATE feedback SET rewarded=1 WHERE id=? AND rewarded=0").bind(1, id).run() == 1) {
            addPoints(s, *anonId, growth::kFeedbackAccepted, "feedback:" + std::to_string(id));
            reward = growth::kFeedbackAccepted;
        }
        return json{{"ok", true}, {"reward", reward}};
    });
}

}  // namespace lumora::domain
