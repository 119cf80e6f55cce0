#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::domain {

// A dotted version such as "1.4.0", "v1.10", "1.4.0-beta.2" or "1.4.0+2da2a90" (build data is ignored).
struct Version {
    std::vector<long> parts;       // numeric core, missing trailing parts count as 0
    std::vector<std::string> pre;  // pre-release identifiers; a pre-release sorts before its release
};

std::optional<Version> parseVersion(std::string_view text);
// <0, 0, >0 like strcmp.
int compareVersions(const Version& a, const Version& b);

}  // namespace lumora::domain
