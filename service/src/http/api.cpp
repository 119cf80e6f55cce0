/*
 * Shared helpers for the route handlers: they turn a request into checked values and a result into
 * a JSON reply. A handler that takes a body passes it through parseBody first, then reads members
 * with textMember and the caller's identifier with requireAnonId or optionalAnonId. Each of these
 * returns either a value or an ApiError for sendError to write. Nothing here keeps state between
 * calls.
 */
#include "http/api.h"

#include <algorithm>

#include "domain/ids.h"

namespace lumora::http {

void sendJson(Response& res, const json& body, int status) {
    res.status = status;
    // Account and user data must not linger in shared caches.
    if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
    // Invalid UTF-8 in a string is replaced while dumping; with its default handler nlohmann::json
    // would throw instead.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), kJsonType);
}

void sendError(Response& res, const ApiError& err) {
    json body{{"ok", false}, {"error", err.code}};
    if (!err.message.empty()) body["message"] = err.message;
    sendJson(res, body, err.status);
}

namespace {
// Deepest nesting of arrays and objects in JSON text, without parsing it. Serialising is recursive, so a body
// of a million "[" must be refused before anything walks it.
size_t nestingDepth(const std::string& text) {
    size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Arrays and objects share one counter, and brackets inside strings are skipped:
            // [{"a":"]["}] gives 2. Whether the brackets match is left to the parser.
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}
constexpr size_t kMaxDepth = 64;
}  // namespace

Result<json> parseBody(const Request& req, size_t limit) {
    // The size is tested first because the depth scan and the parser both walk the whole body.
    if (req.body.size() > limit) return ApiError{413, "body too large", "请求内容过大"};
    auto type = req.get_header_value("Content-Type");
    if (type.rfind("application/json", 0) != 0)
        return ApiError{415, "unsupported media type", "请求需为 JSON（Content-Type: application/json）"};
    if (nestingDepth(req.body) > kMaxDepth) return badRequest("invalid body", "数据嵌套过深");
    // With exceptions off, a syntax error comes back as a discarded value.
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return badRequest("invalid body", "请求格式错误");
    return body;
}

Result<std::string> textMember(const json& body, const char* name, bool required, size_t maxBytes,
                               const std::string& fallback) {
    auto it = body.find(name);
    if (it == body.end() || it->is_null()) {
        if (required) return badRequest("invalid body", std::string("缺少字段 ") + name);
        return fallback;
    }
    if (!it->is_string()) return badRequest("invalid body", std::string("字段 ") + name + " 应为文本");
    auto value = it->get<std::string>();
    // The limit counts bytes, not characters: 64 bytes hold 21 Chinese characters of three bytes
    // each.
    if (value.size() > maxBytes) return badRequest("invalid body", std::string("字段 ") + name + " 过长");
    // No stored text may hold a NUL byte (PostgreSQL refuses it; nothing a person types has one).
    if (value.find('\0') != std::string::npos)
        return badRequest("invalid body", std::string("字段 ") + name + " 含有无效字符");
    return value;
}

// Besides the header, a body is the only source looked at when one is passed; the query counts
// only for calls without a body. Empty values count as not given.
Result<std::optional<std::string>> optionalAnonId(const Request& req, const json* body) {
    std::string header = req.get_header_value("x-anon-id");
    std::string named;
    if (body) {
        auto member = textMember(*body, "anonId", false, 64);
        if (!member) return member.error();
        named = *member;
    } else if (req.has_param("anonId")) {
        named = req.get_param_value("anonId");
    }
    if (!header.empty() && !named.empty() && header != named)
        return ApiError{403, "anon_mismatch", "身份标识不一致"};
    std::string id = header.empty() ? named : header;
    if (id.empty()) return std::optional<std::string>();
    if (!domain::isAnonId(id)) return badRequest("invalid anonId", "身份标识格式不正确");
    return std::optional<std::string>(id);
}

Result<std::string> requireAnonId(const Request& req, const json* body) {
    auto id = optionalAnonId(req, body);
    if (!id) return id.error();
    // The test above catches a malformed or conflicting identifier, this one a call that named
    // none.
    if (!id.value()) return ApiError{401, "anon_required", "缺少身份标识"};
    return *id.value();
}

Status checkProduct(const std::string& given) {
    if (!given.empty() && given != "lumora") return ApiError{404, "unknown product", "未知产品"};
    return okStatus();
}

std::string clientKey(const Request& req) {
    return addressGroup(req.remote_addr);
}

}  // namespace lumora::http
