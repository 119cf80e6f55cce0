// libFuzzer target: sanitize_file_name keeps the length and leaves none of the nine reserved characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/file_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const auto clean = lumora::sanitize_file_name(name);
    if (clean.size() != name.size()) std::abort();
    if (clean.find_first_of("\\/:*?\"<>|") != std::string_view::npos) std::abort();
    return 0;
}
