/*
 * Stores and returns one JSON text per account and kind. Both calls check the kind before touching
 * storage. A save goes through change(), where a deleted identifier ends as accountDeleted(); a
 * load is a plain read that makes no account row.
 */
#include "domain/backend.h"

namespace lumora::domain {

Result<json> Backend::saveCloudData(const std::string& anonId, const std::string& kind,
                                    const std::string& dataJson) {
    if (!cloudKinds().count(kind)) return badRequest("invalid kind", "未知的数据类型");
    return change([&](store::Session& s) -> Result<json> {
        // Comes before the insert, so that a deleted identifier throws here and nothing is stored
        // under it.
        ensureAccount(s, anonId);
        // Last write wins: the newest copy of a kind replaces the one before.
        s.prepare(
             "INSERT INTO cloud_data(anon_id,kind,data,updated_at) VALUES(?,?,?,?) "
             "ON CONFLICT(anon_id,kind) DO UPDATE SET data=excluded.data, updated_at=excluded.updated_at")
            .bind(1, anonId)
            .bind(2, kind)
            .bind(3, dataJson)
            .bind(4, clock_())
            .runLater();
        return json{{"ok", true}};
    });
}

Result<json> Backend::cloudData(const std::string& anonId, const std::string& kind) {
    if (!cloudKinds().count(kind)) return badRequest("invalid kind", "未知的数据类型");
    json r{{"ok", true}, {"kind", kind}, {"data", nullptr}};
    bool deleted = false;
    storage_.read([&](store::Session& s) {
        auto st = s.prepare("SELECT data, updated_at FROM cloud_data WHERE anon_id=? AND kind=?");
        st.bind(1, anonId).bind(2, kind);
        if (st.step()) {
            json data = json::parse(st.text(0), nullptr, false);
            // Text that does not parse leaves data null while updatedAt is still set; with no row,
            // updatedAt is absent.
            if (!data.is_discarded()) r["data"] = std::move(data);
            r["updatedAt"] = st.integer(1);
        } else {
            // Asked in the same read, and only when no copy was found.
            deleted = isDeleted(s, anonId);
        }
    });
    if (deleted) return accountDeleted();
    return r;
}

}  // namespace lumora::domain
