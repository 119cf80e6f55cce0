/*
 * Parses dotted version strings and orders them, with pre-release rules in the style of semantic
 * versioning. Parsing splits a text into numeric parts and pre-release identifiers and refuses
 * malformed input, so comparison works on well-formed pieces and has no error case.
 */
#include "domain/versions.h"

#include <algorithm>
#include <charconv>

namespace lumora::domain {

namespace {
bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
}  // namespace

// "v1.2-rc.1+b7" gives parts {1, 2} and pre {"rc", "1"}. One to four numeric parts are accepted.
std::optional<Version> parseVersion(std::string_view text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    if (text[0] == 'v' || text[0] == 'V') text.remove_prefix(1);
    // Build metadata is cut before the dash is looked for, so the dash in "1.0+a-b" does not start
    // a pre-release.
    if (auto plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);
    std::string_view pre;
    // Only the first dash separates; later ones belong to the identifiers, as in "1.0-a-b".
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        pre = text.substr(dash + 1);
        text = text.substr(0, dash);
        if (pre.empty()) return std::nullopt;
    }
    Version v;
    size_t pos = 0;
    while (true) {
        size_t dot = text.find('.', pos);
        auto part = text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        // Nine digits at most keep the value within a 32-bit long, so from_chars cannot overflow.
        // Empty parts, as in "1..2" or a lone "v", fail here too.
        if (!allDigits(part) || part.size() > 9) return std::nullopt;
        long n = 0;
        std::from_chars(part.data(), part.data() + part.size(), n);
        v.parts.push_back(n);
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
    if (v.parts.size() > 4) return std::nullopt;
    while (!pre.empty()) {
        size_t dot = pre.find('.');
        auto id = pre.substr(0, dot);
        if (id.empty()) return std::nullopt;
        for (char c : id)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
                return std::nullopt;
        v.pre.emplace_back(id);
        if (dot == std::string_view::npos) break;
        pre.remove_prefix(dot + 1);
        // A trailing dot, as in "1.0-rc.", would otherwise end the loop unnoticed.
        if (pre.empty()) return std::nullopt;
    }
    return v;
}

// Returns -1, 0 or 1 as a is older than, equal to or newer than b.
int compareVersions(const Version& a, const Version& b) {
    size_t n = std::max(a.parts.size(), b.parts.size());
    for (size_t i = 0; i < n; ++i) {
        // Missing parts count as 0, so "1.2" equals "1.2.0".
        long x = i < a.parts.size() ? a.parts[i] : 0;
        long y = i < b.parts.size() ? b.parts[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    // With equal numbers, the version without a pre-release is the newer: 1.0 comes after 1.0-rc.
    if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
    for (size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
        std::string_view x = a.pre[i], y = b.pre[i];
        bool nx = allDigits(x), ny = allDigits(y);
        if (nx && ny) {
            // Numbers are compared as text, so length decides first: "9" is below "10", where a
            // plain text comparison would say the opposite. It also avoids overflow on long
            // identifiers.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        } else if (nx != ny) {
            return nx ? -1 : 1;  // numeric identifiers sort before words
        }
        if (int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
    }
    // When the shared identifiers are equal, the longer list is newer: 1.0-rc comes before
    // 1.0-rc.1.
    if (a.pre.size() != b.pre.size()) return a.pre.size() < b.pre.size() ? -1 : 1;
    return 0;
}

}  // namespace lumora::domain
