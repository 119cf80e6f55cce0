#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "util/result.h"

namespace lumora::http {

using nlohmann::json;

inline constexpr const char* kJsonType = "application/json; charset=utf-8";

void sendJson(httplib::Response& res, const json& body, int status = 200);
void sendError(httplib::Response& res, const ApiError& err);
template <class T>
void sendResult(httplib::Response& res, const Result<T>& r) {
    if (r)
        sendJson(res, r.value());
    else
        sendError(res, r.error());
}

// The JSON object of a POST body: JSON media type, at most `limit` bytes, an object.
Result<json> parseBody(const httplib::Request& req, size_t limit);

// A text member: absent → `fallback` (or an error when required); present but not text → error.
Result<std::string> textMember(const json& body, const char* name, bool required, size_t maxBytes,
                               const std::string& fallback = "");

// The installation identifier a call acts for. The x-anon-id header and an anonId in the body or query
// must agree when both are given; the identifier must be well formed.
Result<std::string> requireAnonId(const httplib::Request& req, const json* body);
// The same, but a call without any identifier yields nullopt instead of an error.
Result<std::optional<std::string>> optionalAnonId(const httplib::Request& req, const json* body);

// "product"/"productSlug" must name this product when given.
Status checkProduct(const std::string& given);

// Client address for rate limits.
std::string clientKey(const httplib::Request& req);

}  // namespace lumora::http
