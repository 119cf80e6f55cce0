#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumora::utf8 {

// Decodes UTF-8; a malformed byte becomes U+FFFD so nothing is silently dropped.
std::vector<char32_t> decode(std::string_view s);
void append(std::string& out, char32_t cp);
size_t length(std::string_view s);     // in code points
bool hasControl(std::string_view s);   // C0 controls or DEL (tab and line breaks included)
std::string trim(std::string_view s);  // ASCII and ideographic white space at both ends
// A-Z folded to a-z and nothing else: user names differ only beyond ASCII case.
std::string foldAscii(std::string_view s);

}  // namespace lumora::utf8
