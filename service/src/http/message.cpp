/*
 * Gives access to the headers and parameters of requests and responses, and parses request targets
 * and client addresses. Both kinds of entry live in multimaps, so a name can hold several values;
 * a lookup returns one of them, or an empty string when the name is absent. Only the has_ methods
 * tell an absent name from an empty value.
 */
#include "http/message.h"

#include <arpa/inet.h>
#include <strings.h>

namespace lumora::http {

// Two names are equal for the map when neither sorts before the other, so "ETag" and "etag" find
// the same entry.
bool CaseLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string Request::get_header_value(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

bool Request::has_header(const std::string& name) const {
    return headers.count(name) > 0;
}

bool Request::has_param(const std::string& name) const {
    return params.count(name) > 0;
}

std::string Request::get_param_value(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

void Response::set_header(const std::string& name, const std::string& value) {
    // Line breaks in a value would start a new header line.
    if (value.find_first_of("\r\n") != std::string::npos) return;
    headers.emplace(name, value);
}

bool Response::has_header(const std::string& name) const {
    return headers.count(name) > 0;
}

std::string Response::get_header_value(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

void Response::set_content(std::string content, const std::string& contentType) {
    body = std::move(content);
    // Erased first because emplace alone would leave two Content-Type lines. A status set earlier,
    // such as the one from sendJson, is kept.
    headers.erase("Content-Type");
    headers.emplace("Content-Type", contentType);
    if (status == -1) status = 200;
}

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; in query parts "+" stands for a blank. A "%" without two hex digits stays as it is.
std::string decode(std::string_view s, bool plusIsBlank) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // A decoded byte is pushed as it is, so "%2B" gives a real plus (2 * 16 + 11 = 43)
                // and not a blank.
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsBlank && s[i] == '+' ? ' ' : s[i]);
    }
    return out;
}
}  // namespace

std::string addressGroup(const std::string& address) {
    unsigned char bytes[16];
    if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), bytes) != 1)
        return address;
    // Clearing the last 8 of the 16 bytes leaves the 64-bit prefix, so hosts that differ only
    // below it get the same text.
    for (int i = 8; i < 16; ++i) bytes[i] = 0;
    char text[INET6_ADDRSTRLEN];
    if (!inet_ntop(AF_INET6, bytes, text, sizeof text)) return address;
    return std::string(text) + "/64";
}

bool parseTarget(const std::string& target, std::string& path, Params& params) {
    if (target.empty() || target[0] != '/') return false;
    auto q = target.find('?');
    std::string_view raw(target);
    // Splitting comes before decoding, so escaped separators stay data: "/a%3Fb?x=1%262" gives the
    // path "/a?b" and x as "1&2".
    path = decode(raw.substr(0, q), false);
    params.clear();
    if (q == std::string::npos) return true;
    auto query = raw.substr(q + 1);
    auto hash = query.find('#');
    if (hash != std::string_view::npos) query = query.substr(0, hash);
    while (!query.empty()) {
        auto amp = query.find('&');
        auto pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        // Only the first "=" splits: "a=b=c" sets a to "b=c", and a bare "a" gets an empty value.
        auto eq = pair.find('=');
        params.emplace(decode(pair.substr(0, eq), true),
                       eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1), true));
    }
    return true;
}

}  // namespace lumora::http
