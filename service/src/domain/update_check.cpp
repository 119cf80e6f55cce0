/*
 * Loads a manifest of releases per platform and answers whether a client's version is out of date.
 * Loading rejects any entry whose version does not parse, and the later check relies on this when
 * it parses the release version again without testing the result. The user-agent helper supplies
 * the system name used to choose among the desktop builds.
 */
#include "domain/update_check.h"

#include "domain/content.h"
#include "domain/versions.h"

namespace lumora::domain {

using nlohmann::json;

std::optional<UpdateManifest> loadUpdateManifest(const std::string& path, std::string& error) {
    UpdateManifest m;
    // No readable text yields an empty manifest and leaves error untouched, so callers must tell
    // failure by the nullopt and not by the map being empty.
    auto text = readFile(path);
    if (!text) return m;
    // The last argument turns parse exceptions off; malformed JSON comes back as a discarded
    // value, tested next.
    json doc = json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("platforms") ||
        !doc["platforms"].is_object()) {
        error = path + ": expected {\"platforms\": {...}}";
        return std::nullopt;
    }
    for (auto& [name, entry] : doc["platforms"].items()) {
        // One bad platform rejects the whole manifest, and the message names it.
        if (!entry.is_object() || !entry.contains("version") || !entry["version"].is_string() ||
            !parseVersion(entry["version"].get<std::string>())) {
            error = path + ": platform \"" + name + "\" needs a valid \"version\"";
            return std::nullopt;
        }
        Release r;
        r.version = entry["version"].get<std::string>();
        // Optional fields of the wrong type are ignored and keep their defaults: empty text, and
        // false for force.
        if (entry.contains("notes") && entry["notes"].is_string())
            r.notes = entry["notes"].get<std::string>();
        if (entry.contains("url") && entry["url"].is_string()) r.url = entry["url"].get<std::string>();
        if (entry.contains("force") && entry["force"].is_boolean()) r.force = entry["force"].get<bool>();
        m.platforms[name] = std::move(r);
    }
    return m;
}

// The match is case-sensitive and the first hit wins; an empty result lets the caller fall back to
// a default.
std::string systemOfUserAgent(const std::string& userAgent) {
    auto has = [&](const char* word) { return userAgent.find(word) != std::string::npos; };
    if (has("Windows")) return "windows";
    if (has("Macintosh") || has("Mac OS X")) return "macos";
    if (has("Linux") || has("X11")) return "linux";
    return "";
}

std::optional<json> checkForUpdate(const UpdateManifest& manifest, const std::string& platform,
                                   const std::string& currentVersion, const std::string& system) {
    auto current = parseVersion(currentVersion);
    if (!current) return std::nullopt;
    // An entry under the exact platform name takes precedence, so a manifest that lists "deskhost"
    // itself bypasses the choice by system.
    auto it = manifest.platforms.find(platform);
    // The desktop program reports itself as "deskhost"; its releases are listed under the system's name, so a
    // Linux desktop is never handed the Windows installer. Without a known system the Windows build is meant.
    if (it == manifest.platforms.end() && platform == "deskhost")
        it = manifest.platforms.find(system.empty() ? "windows" : system);
    json reply{{"ok", true}, {"hasUpdate", false}};
    // A platform without a release is not an error: the reply says there is no update, and so does
    // a desktop system missing from the manifest.
    if (it == manifest.platforms.end()) return reply;
    const Release& r = it->second;
    // Equal or newer clients get no update. A client on 1.4.0-beta is offered 1.4.0, since a
    // pre-release sorts before its release.
    if (compareVersions(*parseVersion(r.version), *current) <= 0) return reply;
    reply["hasUpdate"] = true;
    reply["version"] = r.version;
    reply["notes"] = r.notes;
    reply["url"] = r.url;
    reply["forceUpdate"] = r.force;
    return reply;
}

}  // namespace lumora::domain
