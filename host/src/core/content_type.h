#pragma once

#include <string>
#include <string_view>

namespace lumora {

// The media type for a served file: by the extension of its name, else by its first bytes.
std::string content_type_for(std::string_view file_name, std::string_view bytes);

}  // namespace lumora
