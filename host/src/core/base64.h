#pragma once

#include <string>
#include <string_view>

namespace lumora {

// Decodes standard Base64 leniently and never fails: characters outside the alphabet are skipped, the first
// "=" ends the input, and trailing bits that do not fill a byte are dropped.
std::string decode_base64(std::string_view text);

}  // namespace lumora
