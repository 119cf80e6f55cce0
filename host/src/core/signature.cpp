/*
 * Decodes the publisher's key from hex and checks a detached signature with libsodium, reporting
 * bad input as nullopt or false rather than throwing.
 */
#include "core/signature.h"

#include <sodium.h>

namespace lumora {

std::optional<PublicKey> parse_public_key(std::string_view hex) {
    if (hex.size() != 64) return std::nullopt;
    PublicKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        key[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return key;
}

bool signature_matches(std::string_view bytes, std::string_view signature, const PublicKey& key) {
    // libsodium takes the signature as a bare pointer and reads 64 bytes from it, so a shorter
    // view has to stop here.
    if (signature.size() != crypto_sign_BYTES) return false;
    // Gives 1 when the library is already initialised, so only a negative result is a failure.
    if (sodium_init() < 0) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                       key.data()) == 0;
}

}  // namespace lumora
