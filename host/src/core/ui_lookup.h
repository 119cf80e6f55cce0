// Answers the web view's requests for the interface's own files from the embedded table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/embedded_files.h"
#include "core/result.h"

namespace lumora {

struct Asset {
    std::string key;  // the table entry that answered
    std::string content_type;
    std::string bytes;
};

// Decodes %XX escapes; malformed escapes stay as written, and bytes that do not form UTF-8 become U+FFFD.
std::string percent_decode(std::string_view text);

// Finds the file for a request path: the path itself, then path.html, then path/index.html, then index.html.
Result<Asset> lookup_asset(const embedded::FileTable& table, std::string_view request_path);

// Splits "<scheme>://<host>/<path>?query#fragment" and serves the path when scheme and host are the app's
// own; any other host is refused, never answered with a file.
Result<Asset> serve_app_uri(const embedded::FileTable& table, std::string_view uri, std::string_view scheme,
                            std::string_view host);

}  // namespace lumora
