// libFuzzer target: decode_base64 never fails and never writes more than three bytes per four symbols.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto bytes = lumora::decode_base64(text);
    if (bytes.size() > size / 4 * 3 + 2) std::abort();
    return 0;
}
