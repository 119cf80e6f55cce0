#pragma once

#include <string>
#include <string_view>

namespace lumora::domain {

// The identifier alphabet of installations: no I, O, 0 or 1, so a code read aloud is unambiguous.
inline constexpr std::string_view kIdAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr size_t kAnonIdLength = 8;
inline constexpr size_t kInviteCodeLength = 6;
inline constexpr size_t kNumIdLength = 8;

bool isAnonId(std::string_view s);
bool isInviteCode(std::string_view s);

// Uniform draws from libsodium's generator.
std::string randomFrom(std::string_view alphabet, size_t length);
std::string randomAnonId();
std::string randomInviteCode();
std::string randomNumId();  // 8 digits, never starting with 0
std::string randomToken();  // 32 hex digits, for picture codes and sign-in codes

}  // namespace lumora::domain
