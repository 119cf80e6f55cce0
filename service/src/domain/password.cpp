#include "domain/password.h"

#include <sodium.h>

#include "util/utf8.h"

namespace lumora::domain {

namespace {
// Two passes over 19 MiB: the usual interactive setting for Argon2id, kept modest so a burst of sign-ins
// cannot exhaust the machine's memory.
constexpr unsigned long long kOps = 2;
constexpr size_t kMem = 19u * 1024u * 1024u;
}  // namespace

std::optional<std::string> hashPassword(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), kOps, kMem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(out);
}

bool verifyPassword(const std::string& hash, const std::string& password) {
    if (hash.empty()) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string passwordProblem(const std::string& password) {
    // Counted in characters, like the forms that check it first: any character but white space and control
    // characters, with at least one ASCII letter and one digit.
    auto chars = utf8::decode(password);
    if (chars.size() < 6) return "password too short";
    if (chars.size() > 20) return "invalid password";
    bool letter = false, digit = false;
    for (char32_t c : chars) {
        if (c <= 0x20 || c == 0x7f || (c >= 0x80 && c <= 0xa0) || c == 0x1680 ||
            (c >= 0x2000 && c <= 0x200b) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
            c == 0x3000 || c == 0xfeff || c == 0xfffd)
            return "invalid password";
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letter = true;
        if (c >= '0' && c <= '9') digit = true;
    }
    return letter && digit ? "" : "invalid password";
}

}  // namespace lumora::domain
