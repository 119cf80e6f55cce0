/*
 * Turns Base64 text into bytes by shifting six bits per symbol into an accumulator and emitting a
 * byte as soon as eight bits are waiting.
 */
#include "core/base64.h"

#include <cstdint>

namespace lumora {

namespace {

int symbol_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string decode_base64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (unsigned char c : text) {
        if (c == '=') break;
        const int value = symbol_value(c);
        if (value < 0) continue;
        // For "TW" the values 19 and 22 give 19 * 64 + 22 = 1238 with 12 bits waiting; shifting
        // right by 4 gives 77, "M", and 4 bits stay for the next symbol. At most 12 bits wait at
        // once, so the 24-bit mask loses none.
        accumulator = ((accumulator << 6) | static_cast<std::uint32_t>(value)) & 0xFFFFFFu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((accumulator >> bits) & 0xFFu));
        }
    }
    return out;
}

}  // namespace lumora
