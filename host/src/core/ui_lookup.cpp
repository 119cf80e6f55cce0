/*
 * Resolves an app address to a decompressed file with its content type. serve_app_uri compares
 * scheme and host, cuts off query and fragment and passes the remaining path to lookup_asset,
 * which decodes it and tries a fixed list of table keys. The keys tried start with a slash, so the
 * table's keys must do so too.
 */
#include "core/ui_lookup.h"

#include <array>

#include "core/content_type.h"
#include "core/folders.h"

namespace lumora {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits have to lie inside the text: "%41" gives 4 * 16 + 1 = 65, "A", while a
        // trailing "%4" is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    // Repaired after the loop, because one character may be spread over several escapes, such as
    // "%C3%A9".
    return to_valid_utf8(bytes);
}

Result<Asset> lookup_asset(const embedded::FileTable& table, std::string_view request_path) {
    std::string_view path = request_path;
    // "/docs/" becomes "/docs", which can then reach "/docs/index.html" as the third candidate;
    // "/" becomes empty and gives the index page.
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string decoded = percent_decode(path);
    if (decoded.empty()) {
        decoded = "index.html";
    } else if (decoded.front() == '/') {
        decoded.erase(0, 1);
    }
    const std::string key = "/" + decoded;
    const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html", "/index.html"};
    for (const auto& candidate : candidates) {
        const auto* entry = table.find(candidate);
        if (!entry) continue;
        auto bytes = embedded::decompress(*entry);
        // A damaged entry ends the search, so it is not silently replaced by a later candidate.
        if (!bytes) return Error{"the embedded file " + candidate + " is damaged"};
        auto type = content_type_for(candidate, *bytes);
        return Asset{candidate, std::move(type), std::move(*bytes)};
    }
    return Error{"not found"};
}

Result<Asset> serve_app_uri(const embedded::FileTable& table, std::string_view uri, std::string_view scheme,
                            std::string_view host) {
    const auto separator = uri.find("://");
    if (separator == std::string_view::npos || !equals_ignoring_case(uri.substr(0, separator), scheme))
        return Error{"unknown address"};
    std::string_view rest = uri.substr(separator + 3);
    const auto path_start = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, path_start);
    // The authority is compared whole, so a port or user information in it also makes the host
    // unknown.
    if (!equals_ignoring_case(authority, host)) return Error{"unknown host"};
    std::string_view path =
        path_start == std::string_view::npos ? std::string_view{} : rest.substr(path_start);
    // Cut before decoding, so an escaped "%3F" stays part of the file name.
    if (const auto end = path.find_first_of("?#"); end != std::string_view::npos) path = path.substr(0, end);
    return lookup_asset(table, path);
}

}  // namespace lumora
