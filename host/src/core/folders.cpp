/*
 * Works out the folders the host writes to and turns paths into text fit for JSON. Environment
 * variables are read through an EnvLookup function, so a caller can supply its own values. The
 * UTF-8 repair used for paths also serves the content type check as a test for text.
 */
#include "core/folders.h"

#include <cstdlib>

namespace lumora {

EnvLookup process_environment() {
    return [](const char* name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name)) return std::string(value);
        return std::nullopt;
    };
}

std::filesystem::path home_folder(const EnvLookup& env) {
    // USERPROFILE wins when both variables are set. With neither, the result is the relative ".",
    // which full_path later resolves against the current folder.
    if (auto profile = env("USERPROFILE")) return std::filesystem::path(*profile);
    if (auto home = env("HOME")) return std::filesystem::path(*home);
    return std::filesystem::path(".");
}

std::filesystem::path picture_folder(const EnvLookup& env) {
    return home_folder(env) / "Pictures" / "Lumora";
}

std::filesystem::path update_folder(const std::filesystem::path& temp_folder) {
    return temp_folder / "lumora-update";
}

std::string to_valid_utf8(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t len = 0;
        // These limits apply to the second byte only. They rule out overlong forms after E0 and
        // F0, surrogates after ED, and values above U+10FFFF after F4.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c < 0x80)
            len = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        // Stray continuation bytes, C0, C1 and F5 to FF cannot start a character, so each is
        // replaced on its own.
        if (len == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t valid = 1;
        while (valid < len && i + valid < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i + valid]);
            const unsigned char min = valid == 1 ? lo : 0x80, max = valid == 1 ? hi : 0xBF;
            if (b < min || b > max) break;
            ++valid;
        }
        if (valid == len) {
            out.append(bytes.substr(i, len));
        } else {
            out += kReplacement;  // one replacement per broken sequence, as browsers do
        }
        // `valid` is at least 1, so the loop moves on. For E2 82 41 it is 2: those two bytes yield
        // one replacement, and 41 is read next as "A".
        i += valid;
    }
    return out;
}

std::string path_text(const std::filesystem::path& path) {
    // File names may hold bytes that are not UTF-8, which JSON text must be.
    const auto native = path.string();
    return to_valid_utf8(native);
}

}  // namespace lumora
