/*
 * Registers the one staff endpoint, which records a status and an optional reply on a feedback
 * entry. A request passes the token check, then the body checks, and only then reaches the
 * backend, so a caller without the token never gets its body parsed.
 */
#include <sodium.h>

#include "http/api.h"
#include "http/service_impl.h"

namespace lumora::http {

// Feedback review for the maker's staff, switched on only when an admin token is configured.
void Service::Impl::registerAdminRoutes() {
    auto authorised = [this](const Request& req) {
        const std::string& token = options.adminToken;
        std::string given = req.get_header_value("Authorization");
        const std::string prefix = "Bearer ";
        // rfind with position 0 tests only the start of the header, so "Bearer abc" goes on and
        // "bearer abc" is refused.
        if (token.empty() || given.rfind(prefix, 0) != 0) return false;
        given.erase(0, prefix.size());
        // The lengths must match first, because sodium_memcmp reads token.size() bytes from both
        // buffers; its running time does not depend on where they differ.
        return given.size() == token.size() && sodium_memcmp(given.data(), token.data(), token.size()) == 0;
    };
    server.Post("/api/admin/feedback/review", guarded([this, authorised](const Request& req, Response& res) {
                    if (options.adminToken.empty())
                        return sendError(res, ApiError{404, "not_found", "接口不存在"});
                    if (!authorised(req))
                        return sendError(res, ApiError{401, "unauthorized", "需要管理员令牌"});
                    auto body = parseBody(req, options.bodyLimit);
                    if (!body) return sendError(res, body.error());
                    auto id = body->find("id");
                    if (id == body->end() || !id->is_number_integer())
                        return sendError(res, badRequest("invalid body", "缺少反馈编号 id"));
                    auto status = textMember(*body, "status", true, 32);
                    auto reply = textMember(*body, "reply", false, 16384);
                    if (!status) return sendError(res, status.error());
                    if (!reply) return sendError(res, reply.error());
                    sendResult(res, backend->reviewFeedback(id->get<int64_t>(), *status, *reply));
                }));
}

}  // namespace lumora::http
