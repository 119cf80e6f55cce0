#include "domain/backend.h"
#include "util/utf8.h"

namespace lumora::domain {

Result<json> Backend::submitFeedback(const std::optional<std::string>& anonId, const std::string& type,
                                     const std::string& rawContent, const std::string& rawContact,
                                     const std::string& product) {
    static const std::set<std::string> types = {"suggest", "bug", "praise", "other"};
    std::string content = utf8::trim(rawContent), contact = utf8::trim(rawContact);
    if (!types.count(type)) return badRequest("invalid type", "反馈类型无效");
    size_t n = utf8::length(content);
    if (n < 2) return badRequest("content too short", "内容至少 2 字");
    if (n > 1000) return badRequest("content too long", "内容最多 1000 字");
    if (utf8::length(contact) > 100 || utf8::hasControl(contact))
        return badRequest("invalid contact", "联系方式最多 100 字");
    auto lock = db_.lock();
    store::Transaction tx(db_);
    if (anonId) ensureAccount(*anonId);
    auto st = db_.prepare(
        "INSERT INTO feedback(anon_id,product,type,content,contact,created_at) VALUES(?,?,?,?,?,?)");
    st.bindOptional(1, anonId)
        .bind(2, product)
        .bind(3, type)
        .bind(4, content)
        .bind(5, contact)
        .bind(6, clock_());
    st.run();
    auto id = db_.prepare("SELECT last_insert_rowid()");
    int64_t newId = id.step() ? id.integer(0) : 0;
    tx.commit();
    return json{{"ok", true}, {"id", newId}};
}

Result<json> Backend::lastFeedback(const std::string& anonId) {
    auto lock = db_.lock();
    auto st =
        db_.prepare("SELECT content,status,reply FROM feedback WHERE anon_id=? ORDER BY id DESC LIMIT 1");
    st.bind(1, anonId);
    json r{{"ok", true}};
    if (st.step()) {
        std::string reply = st.text(2);
        r["feedback"] = {
            {"content", st.text(0)}, {"status", st.text(1)}, {"replied", !reply.empty()}, {"reply", reply}};
    }
    return r;
}

Result<json> Backend::reviewFeedback(int64_t id, const std::string& status, const std::string& reply) {
    if (status != "approved" && status != "rejected" && status != "pending")
        return badRequest("invalid status", "状态只能是 approved、rejected 或 pending");
    if (utf8::length(reply) > 2000) return badRequest("reply too long", "回复最多 2000 字");
    auto lock = db_.lock();
    store::Transaction tx(db_);
    auto st = db_.prepare("SELECT anon_id, rewarded FROM feedback WHERE id=?");
    st.bind(1, id);
    if (!st.step()) return ApiError{404, "not found", "没有这条反馈"};
    auto anonId = st.optionalText(0);
    bool rewarded = st.integer(1) != 0;
    st.run();  // finish the read before writing
    db_.prepare("UPDATE feedback SET status=?, reply=? WHERE id=?")
        .bind(1, status)
        .bind(2, reply)
        .bind(3, id)
        .run();
    int64_t reward = 0;
    // Each accepted feedback earns its points once, however often it is reviewed again.
    if (status == "approved" && !rewarded && anonId && find("anon_id", *anonId)) {
        db_.prepare("UPDATE feedback SET rewarded=1 WHERE id=?").bind(1, id).run();
        addPoints(*anonId, growth::kFeedbackAccepted, "feedback:" + std::to_string(id));
        reward = growth::kFeedbackAccepted;
    }
    tx.commit();
    return json{{"ok", true}, {"reward", reward}};
}

}  // namespace lumora::domain
