#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lumora::domain {

struct Release {
    std::string version;
    std::string notes;
    std::string url;
    bool force = false;
};

// The update manifest: {"platforms": {"windows": {version, notes, url, force}, ...}}.
struct UpdateManifest {
    std::map<std::string, Release> platforms;
};

// A missing file is an empty manifest (never an update); a broken one is an error.
std::optional<UpdateManifest> loadUpdateManifest(const std::string& path, std::string& error);

// The operating system named by a browser's user agent ("windows", "macos", "linux"), or "" when it names
// none.
std::string systemOfUserAgent(const std::string& userAgent);

// The reply to an update check: {ok, hasUpdate, version?, notes?, url?, forceUpdate?}. Nullopt when
// currentVersion is not a version. `system` (from systemOfUserAgent) picks the desktop program's build.
std::optional<nlohmann::json> checkForUpdate(const UpdateManifest& manifest, const std::string& platform,
                                             const std::string& currentVersion,
                                             const std::string& system = "");

}  // namespace lumora::domain
