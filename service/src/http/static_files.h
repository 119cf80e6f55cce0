#pragma once

#include <optional>
#include <string>

namespace lumora::http {

// Maps a request path onto a file inside `root`. Nullopt for paths that try to leave the root (".." segments,
// back-slashes, NUL) or resolve outside it through links.
std::optional<std::string> resolveInsideRoot(const std::string& root, const std::string& requestPath);

std::string contentTypeFor(const std::string& path);

// Build assets carry their content hash in the name and are kept for good; the page and its other files are
// checked on every use; the web edition's worker script is never stored, so browsers always see the newest.
std::string cacheControlFor(const std::string& requestPath);

// True for paths whose last segment has no extension: those fall back to index.html (client-side routes).
bool isRouteLike(const std::string& requestPath);

}  // namespace lumora::http
