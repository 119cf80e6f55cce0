/*
 * Turns the text given for the remote service into a normalised origin, or into a message saying
 * why it cannot be used. choose_service_address picks one source and passes its value to
 * normalise_service_origin, which splits it into scheme, host and port and stops at the first
 * problem. The small checks above it work on views of the same text and know ASCII alone, so the
 * result does not depend on the locale. No state is kept between calls.
 */
#include "core/service_address.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace lumora {

namespace {

constexpr auto npos = std::string_view::npos;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// Dotted quad of plain decimal parts; leading zeros are refused because browsers read them as octal.
bool is_ipv4(std::string_view text) {
    int parts = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const auto part = text.substr(start, dot == npos ? npos : dot - start);
        // The length limit also keeps std::stoi in range.
        if (!all_digits(part) || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
        if (std::stoi(std::string(part)) > 255) return false;
        ++parts;
        if (dot == npos) break;
        start = dot + 1;
    }
    return parts == 4;
}

// Colon-separated groups of one to four hex digits; the last may be a dotted quad worth two groups.
bool count_ipv6_groups(std::string_view text, bool may_end_in_ipv4, int& groups) {
    // An empty side of "::" is valid and adds no groups, so "::1" counts 0 + 1.
    if (text.empty()) return true;
    size_t start = 0;
    while (true) {
        const size_t colon = text.find(':', start);
        const auto group = text.substr(start, colon == npos ? npos : colon - start);
        if (colon == npos && may_end_in_ipv4 && group.find('.') != npos) {
            if (!is_ipv4(group)) return false;
            groups += 2;
            return true;
        }
        if (group.empty() || group.size() > 4 || !std::all_of(group.begin(), group.end(), is_hex))
            return false;
        ++groups;
        if (colon == npos) return true;
        start = colon + 1;
    }
}

bool is_ipv6(std::string_view text) {
    const size_t gap = text.find("::");
    int groups = 0;
    if (gap == npos) return count_ipv6_groups(text, true, groups) && groups == 8;
    // Searching from gap + 1 rather than gap + 2 also catches three colons in a row, as in
    // "1:::2".
    if (text.find("::", gap + 1) != npos) return false;
    // With a gap the written groups may number at most 7, because "::" has to stand for at least
    // one. The left side may not end in a dotted quad, as that form belongs at the end of the
    // address.
    return count_ipv6_groups(text.substr(0, gap), false, groups) &&
           count_ipv6_groups(text.substr(gap + 2), true, groups) && groups <= 7;
}

// Letters, digits and inner hyphens in dot-separated labels. A name whose last label is a number must be a
// whole IPv4 address, as browsers read it that way.
bool is_host_name(std::string_view text) {
    if (text.size() > 253) return false;
    size_t start = 0;
    std::string_view last;
    while (true) {
        const size_t dot = text.find('.', start);
        const auto label = text.substr(start, dot == npos ? npos : dot - start);
        // The empty label covers a leading dot, a trailing dot and two dots together, so
        // "example.com." is refused.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(),
                         [](char c) { return is_letter(c) || is_digit(c) || c == '-'; }))
            return false;
        last = label;
        if (dot == npos) break;
        start = dot + 1;
    }
    // "1.2.3" ends in a number but has three parts, so it is refused; "1.2.3.com" passes as a
    // name.
    return !all_digits(last) || is_ipv4(text);
}

// Writes the value as a JSON string, so quotes and control characters are escaped and the message
// stays on one line. Invalid UTF-8 is replaced, as the default handler would throw.
std::string quoted(std::string_view value) {
    return nlohmann::json(std::string(value)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Result<std::string> normalise_service_origin(std::string_view text) {
    if (text.empty()) return Error{"it is empty"};
    for (char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and be reported as a control
        // character without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return Error{"it contains a space or a control character"};
        if (byte >= 0x80) return Error{"it contains a character outside plain ASCII"};
    }
    const size_t separator = text.find("://");
    if (separator == npos) return Error{"it has no scheme"};
    const std::string scheme = lower(text.substr(0, separator));
    if (scheme != "http" && scheme != "https") return Error{"only http and https are accepted"};

    auto authority = text.substr(separator + 3);
    if (!authority.empty() && authority.back() == '/') authority.remove_suffix(1);
    if (authority.find_first_of("/?#\\") != npos) return Error{"it has a path, a query or a fragment"};
    if (authority.find('@') != npos) return Error{"it has user information"};

    std::string host;
    std::string_view port_text;
    bool has_port = false;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        // For "[::1]" close is 4, so the view handed to is_ipv6 starts at 1 and has 3 characters,
        // "::1".
        if (close == npos || !is_ipv6(authority.substr(1, close - 1)))
            return Error{"its IPv6 address is malformed"};
        host = lower(authority.substr(0, close + 1));
        const auto rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return Error{"its IPv6 address is malformed"};
            has_port = true;
            port_text = rest.substr(1);
        }
    } else {
        const size_t colon = authority.find(':');
        if (colon != npos && authority.find(':', colon + 1) != npos)
            return Error{"an IPv6 address must be written in brackets"};
        const auto name = authority.substr(0, colon);
        if (name.empty()) return Error{"it has no host"};
        if (!is_host_name(name)) return Error{"its host is not a valid name or IPv4 address"};
        host = lower(name);
        if (colon != npos) {
            has_port = true;
            port_text = authority.substr(colon + 1);
        }
    }

    std::string origin = scheme + "://" + host;
    if (has_port) {
        // Five digits at most keep std::stoi in range. "host:" fails here as its port text is
        // empty, while "00080" is read as 80.
        if (!all_digits(port_text) || port_text.size() > 5)
            return Error{"its port must be a number from 1 to 65535"};
        const int port = std::stoi(std::string(port_text));
        if (port < 1 || port > 65535) return Error{"its port must be a number from 1 to 65535"};
        // The default port is not part of an origin as the page sees it.
        if (!((scheme == "http" && port == 80) || (scheme == "https" && port == 443)))
            origin += ":" + std::to_string(port);
    }
    return origin;
}

Result<ServiceAddress> choose_service_address(const std::vector<std::string_view>& args,
                                              std::optional<std::string_view> env_value,
                                              std::string_view build_default) {
    constexpr std::string_view flag = "--service";
    std::optional<std::string_view> from_flag;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == flag) {
            if (i + 1 >= args.size())
                return Error{"--service needs an address, e.g. --service http://127.0.0.1:8787"};
            // Moves past the value so that it is not read as an argument itself. A later --service
            // replaces an earlier one.
            from_flag = args[++i];
        } else if (args[i].size() > flag.size() && args[i].substr(0, flag.size() + 1) == "--service=") {
            from_flag = args[i].substr(flag.size() + 1);
        }
    }
    ServiceAddress chosen;
    std::string_view value;
    // What counts is whether a source is present, not whether it has text: an empty LUMORA_SERVICE
    // is chosen over the build default and ends in the error "it is empty".
    if (from_flag) {
        value = *from_flag;
        chosen.source = "--service";
    } else if (env_value) {
        value = *env_value;
        chosen.source = "LUMORA_SERVICE";
    } else {
        value = build_default;
        chosen.source = "the build default";
    }
    auto origin = normalise_service_origin(value);
    if (!origin)
        return Error{"the service address " + quoted(value) + " (from " + chosen.source +
                     ") is not an http or https origin: " + origin.error()};
    chosen.origin = std::move(*origin);
    return chosen;
}

}  // namespace lumora
