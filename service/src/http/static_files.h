#pragma once

#include <optional>
#include <string>

namespace lumora::http {

// Maps a request path onto a file inside `root`. Nullopt for paths that try to leave the root (".." segments,
// back-slashes, NUL) or resolve outside it through links.
std::optional<std::string> resolveInsideRoot(const std::string& root, const std::string& requestPath);

std::string contentTypeFor(const std::string& path);

// True for paths whose last segment has no extension: those fall back to index.html (client-side routes).
bool isRouteLike(const std::string& requestPath);

}  // namespace lumora::http
