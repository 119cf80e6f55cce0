#include "domain/text_check.h"

#include <algorithm>

#include "util/utf8.h"

namespace lumora::domain {

namespace {
bool ignorable(char32_t c) {
    if (c < 0x80) {
        if (c <= 0x20 || c == 0x7f) return true;
        return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    }
    return (c >= 0x80 && c <= 0xBF) || c == 0xD7 || c == 0xF7 ||  // Latin-1 signs and punctuation
           (c >= 0x2000 && c <= 0x206F) ||                        // general punctuation and spaces
           (c >= 0x2190 && c <= 0x2BFF) ||                        // arrows, symbols, shapes
           (c >= 0x3000 && c <= 0x303F) ||                        // CJK punctuation
           c == 0x30FB || (c >= 0xFE10 && c <= 0xFE1F) || (c >= 0xFE30 && c <= 0xFE6F) ||
           (c >= 0xFF5F && c <= 0xFF65) || c == 0xFEFF || c == 0xFFFD;
}
}  // namespace

std::string normaliseForCheck(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : utf8::decode(text)) {
        if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;  // full-width ASCII forms
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (ignorable(c)) continue;
        utf8::append(out, c);
    }
    return out;
}

TextChecker::TextChecker(std::string_view wordFile) {
    size_t pos = 0;
    while (pos <= wordFile.size()) {
        size_t end = wordFile.find('\n', pos);
        if (end == std::string_view::npos) end = wordFile.size();
        std::string line = utf8::trim(wordFile.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == '#') continue;
        std::string word = normaliseForCheck(line);
        if (!word.empty()) words_.push_back(std::move(word));
    }
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
}

bool TextChecker::hits(std::string_view text) const {
    if (words_.empty()) return false;
    std::string n = normaliseForCheck(text);
    // UTF-8 is self-synchronising, so a byte search never matches in the middle of a character.
    return std::any_of(words_.begin(), words_.end(),
                       [&](const std::string& w) { return n.find(w) != std::string::npos; });
}

}  // namespace lumora::domain
