#pragma once

#include <string>
#include <string_view>

namespace lumora {

// Replaces each of \ / : * ? " < > | by "_" and leaves every other character as it is.
std::string sanitize_file_name(std::string_view name);

}  // namespace lumora
