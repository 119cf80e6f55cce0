/*
 * Checks and generates the random identifiers of the service. Validators and generators share the
 * same alphabet and length constants, so whatever a generator returns passes its validator.
 */
#include "domain/ids.h"

#include <sodium.h>

namespace lumora::domain {

namespace {
bool allFrom(std::string_view s, std::string_view alphabet) {
    for (char c : s)
        if (alphabet.find(c) == std::string_view::npos) return false;
    return true;
}
}  // namespace

// Case-sensitive: the alphabet holds capitals only, so callers must convert lower-case input
// first.
bool isAnonId(std::string_view s) {
    return s.size() == kAnonIdLength && allFrom(s, kIdAlphabet);
}

bool isInviteCode(std::string_view s) {
    return s.size() == kInviteCodeLength && allFrom(s, kIdAlphabet);
}

// The alphabet must not be empty, as each draw indexes into it. randombytes_uniform avoids the
// bias towards early characters that a plain modulo could give.
std::string randomFrom(std::string_view alphabet, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        out.push_back(alphabet[randombytes_uniform(static_cast<uint32_t>(alphabet.size()))]);
    return out;
}

std::string randomAnonId() {
    return randomFrom(kIdAlphabet, kAnonIdLength);
}
std::string randomInviteCode() {
    return randomFrom(kIdAlphabet, kInviteCodeLength);
}

std::string randomNumId() {
    // The first digit is drawn from 1 to 9 separately, which keeps the length at eight even if the
    // id is handled as a number.
    return randomFrom("123456789", 1) + randomFrom("0123456789", kNumIdLength - 1);
}

std::string randomToken() {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    // 16 bytes give 32 hex digits, and sodium_bin2hex also writes a terminating zero, hence 33.
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

}  // namespace lumora::domain
