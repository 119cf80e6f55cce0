/*
 * Picks a media type by looking up the file's extension in a table and examines the content only
 * when the extension is missing or unknown. A known extension therefore wins even if the bytes
 * disagree with it. The content check tries binary signatures first, then HTML and SVG markup,
 * then whether the bytes are valid UTF-8 text, and otherwise answers application/octet-stream.
 */
#include "core/content_type.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/folders.h"

namespace lumora {

namespace {

// Extensions are written in lower case without the dot, because the lookup compares them with
// lowered text. The search is linear, so order does not matter, but the array size has to grow
// with each added entry.
constexpr std::array<std::pair<std::string_view, std::string_view>, 32> kByExtension{{
    {"avif", "image/avif"},
    {"bmp", "image/bmp"},
    {"css", "text/css; charset=utf-8"},
    {"csv", "text/csv; charset=utf-8"},
    {"gif", "image/gif"},
    {"htm", "text/html; charset=utf-8"},
    {"html", "text/html; charset=utf-8"},
    {"ico", "image/x-icon"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"oga", "audio/ogg"},
    {"ogg", "audio/ogg"},
    {"otf", "font/otf"},
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain; charset=utf-8"},
    {"wasm", "application/wasm"},
    {"wav", "audio/wav"},
    {"webm", "video/webm"},
    {"webmanifest", "application/manifest+json"},
    {"webp", "image/webp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"xml", "application/xml"},
}};

// Changes only A to Z whatever the locale, so the bytes of non-ASCII characters pass through
// untouched.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

// substr stops at the end of the data, so content shorter than the prefix simply compares unequal.
bool starts_with(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

std::string sniff(std::string_view bytes) {
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return "image/png";
    if (starts_with(bytes, "\xFF\xD8\xFF")) return "image/jpeg";
    if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return "image/gif";
    // RIFF also opens other formats such as WAV, so bytes 8 to 11 decide. The size test comes
    // first because substr(8) throws on content shorter than 8 bytes.
    if (bytes.size() >= 12 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
    if (starts_with(bytes, "%PDF-")) return "application/pdf";
    // The length is given because the literal begins with a NUL and would otherwise be taken as
    // empty.
    if (starts_with(bytes, std::string_view("\0asm", 4))) return "application/wasm";
    if (starts_with(bytes, "wOF2")) return "font/woff2";
    if (starts_with(bytes, "wOFF")) return "font/woff";
    std::size_t start = 0;
    while (start < bytes.size() &&
           (bytes[start] == ' ' || bytes[start] == '\n' || bytes[start] == '\r' || bytes[start] == '\t'))
        ++start;
    // Lowering just 64 bytes is enough for the openings tested below and avoids copying a large
    // file.
    const auto head = lower_ascii(bytes.substr(start, 64));
    if (starts_with(head, "<!doctype html") || starts_with(head, "<html")) return "text/html; charset=utf-8";
    // An XML declaration does not tell the format, so the whole content is searched for "<svg",
    // this time with case respected.
    if (starts_with(head, "<svg") ||
        (starts_with(head, "<?xml") && bytes.find("<svg") != std::string_view::npos))
        return "image/svg+xml";
    const bool binary = bytes.find('\0') != std::string_view::npos;
    // Valid UTF-8 comes back from to_valid_utf8 unchanged, so equality serves as the validity
    // test. Empty content passes too and counts as plain text.
    if (!binary && to_valid_utf8(bytes) == bytes) return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace

std::string content_type_for(std::string_view file_name, std::string_view bytes) {
    // Only the part after the last slash counts, so the dot in "/v1.2/readme" is not taken for an
    // extension.
    const auto slash = file_name.find_last_of('/');
    const auto base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    // A name ending in a dot has no extension, while ".css" is treated as having the extension
    // "css".
    if (dot != std::string_view::npos && dot + 1 < base.size()) {
        const auto ext = lower_ascii(base.substr(dot + 1));
        const auto* it = std::find_if(kByExtension.begin(), kByExtension.end(),
                                      [&](const auto& entry) { return entry.first == ext; });
        if (it != kByExtension.end()) return std::string(it->second);
    }
    return sniff(bytes);
}

}  // namespace lumora
