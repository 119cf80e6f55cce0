#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "http/message.h"
#include "util/result.h"

namespace lumora::http {

using nlohmann::json;

inline constexpr const char* kJsonType = "application/json; charset=utf-8";

void sendJson(Response& res, const json& body, int status = 200);
void sendError(Response& res, const ApiError& err);
template <class T>
void sendResult(Response& res, const Result<T>& r) {
    if (r)
        sendJson(res, r.value());
    else
        sendError(res, r.error());
}

// The JSON object of a POST body: JSON media type, at most `limit` bytes, an object.
Result<json> parseBody(const Request& req, size_t limit);

// A text member: absent → `fallback` (or an error when required); present but not text → error.
Result<std::string> textMember(const json& body, const char* name, bool required, size_t maxBytes,
                               const std::string& fallback = "");

// The installation identifier a call acts for. The x-anon-id header and an anonId in the body or query
// must agree when both are given; the identifier must be well formed.
Result<std::string> requireAnonId(const Request& req, const json* body);
// The same, but a call without any identifier yields nullopt instead of an error.
Result<std::optional<std::string>> optionalAnonId(const Request& req, const json* body);

// "product"/"productSlug" must name this product when given.
Status checkProduct(const std::string& given);

// Client address for rate limits.
std::string clientKey(const Request& req);

}  // namespace lumora::http
