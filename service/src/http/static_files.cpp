/*
 * Turns a request path into a file below the web root and picks the content type and cache header
 * to go with it. The functions keep no changing state between calls; resolveInsideRoot() consults
 * the file system, while the others judge by the text of the path alone.
 */
#include "http/static_files.h"

#include <filesystem>
#include <map>

namespace lumora::http {

namespace fs = std::filesystem;

std::optional<std::string> resolveInsideRoot(const std::string& root, const std::string& requestPath) {
    if (requestPath.empty() || requestPath[0] != '/') return std::nullopt;
    if (requestPath.find('\0') != std::string::npos || requestPath.find('\\') != std::string::npos)
        return std::nullopt;
    std::string rel = requestPath.substr(1);
    size_t pos = 0;
    // Segments are compared whole, so "a..b" passes and "a/../b" does not. The <= lets a trailing
    // slash yield a last, empty segment.
    while (pos <= rel.size()) {
        size_t slash = rel.find('/', pos);
        auto seg = rel.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (seg == ".." || seg == ".") return std::nullopt;
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    // "/" becomes index.html and "/docs/" becomes docs/index.html.
    if (rel.empty() || rel.back() == '/') rel += "index.html";
    std::error_code ec;
    // canonical() fails when the root does not exist. weakly_canonical() below accepts a missing
    // file, so a returned path need not exist.
    auto base = fs::canonical(root, ec);
    if (ec) return std::nullopt;
    auto full = fs::weakly_canonical(base / rel, ec);
    if (ec) return std::nullopt;
    // The added slash keeps siblings out: with root /srv/web, /srv/web-old/a.js does not match
    // "/srv/web/". Both sides have their links resolved first.
    auto b = base.string() + "/";
    auto f = full.string();
    if (f.compare(0, b.size(), b) != 0) return std::nullopt;
    return f;
}

std::string contentTypeFor(const std::string& path) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".map", "application/json; charset=utf-8"},
        {".webmanifest", "application/manifest+json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},
    };
    // Only the last extension counts, in lower case: LOGO.PNG is image/png, while a.tar.gz looks
    // up .gz and falls back to application/octet-stream.
    auto ext = fs::path(path).extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = types.find(ext);
    return it == types.end() ? "application/octet-stream" : it->second;
}

std::string cacheControlFor(const std::string& requestPath) {
    if (requestPath == "/sw.js") return "no-store";
    // 31536000 seconds are 365 days. Only a leading /assets/ counts; /x/assets/a.js gets no-cache.
    if (requestPath.rfind("/assets/", 0) == 0) return "public, max-age=31536000, immutable";
    return "no-cache";
}

// "/recipes/12" and "/v1.2/list" are true, "/app.js" is false. "/" has an empty last segment and
// is true.
bool isRouteLike(const std::string& requestPath) {
    auto slash = requestPath.rfind('/');
    auto last = requestPath.substr(slash == std::string::npos ? 0 : slash + 1);
    return last.find('.') == std::string::npos;
}

}  // namespace lumora::http
