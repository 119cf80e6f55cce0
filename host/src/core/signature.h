// Publisher signatures of update installers: detached Ed25519 over the whole file.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace lumora {

using PublicKey = std::array<unsigned char, 32>;

// Parses 64 hexadecimal digits; nullopt for anything else, including an empty text.
std::optional<PublicKey> parse_public_key(std::string_view hex);

// True when the 64-byte signature is the publisher's signature of the bytes.
bool signature_matches(std::string_view bytes, std::string_view signature, const PublicKey& key);

}  // namespace lumora
