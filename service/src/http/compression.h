#pragma once

#include <string>
#include <string_view>

namespace lumora::http {

std::string gzipCompress(std::string_view data);
std::string brotliCompress(std::string_view data);

enum class Encoding { Identity, Gzip, Brotli };
// Picks the best encoding the client accepts ("br" before "gzip"; "q=0" refuses one).
Encoding pickEncoding(std::string_view acceptEncoding);

}  // namespace lumora::http
