/*
 * Finds listed words in user text, even when they are disguised by case, width, spacing or
 * punctuation. The word list and the checked text go through the same normalisation, so plain byte
 * searches suffice afterwards. The constructor parses the list into words with their excusing
 * phrases, and hits() looks for an occurrence that no phrase covers. A change to the normalisation
 * affects both sides at once.
 */
#include "domain/text_check.h"

#include <algorithm>
#include <map>

#include "util/utf8.h"

namespace lumora::domain {

namespace {
// Expects a character that has already been folded to half-width. In the ASCII range only letters
// and digits are kept; beyond it only the listed ranges are dropped, so Chinese characters remain.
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
        // The order matters: folding first lets the next two steps treat full-width characters as
        // ASCII. U+FF21 minus 0xFEE0 is 0x41, "A", which then becomes "a"; a full-width "!"
        // becomes ASCII and is dropped.
        if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;  // full-width ASCII forms
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (ignorable(c)) continue;
        utf8::append(out, c);
    }
    return out;
}

TextChecker::TextChecker(std::string_view wordFile) {
    // Keyed by normalised word, so lines that differ only in case or punctuation merge into one
    // entry with their phrases combined.
    std::map<std::string, std::vector<std::string>> byWord;
    size_t pos = 0;
    // The last line needs no newline: end is then set to the size, and pos moves one past it,
    // which ends the loop.
    while (pos <= wordFile.size()) {
        size_t end = wordFile.find('\n', pos);
        if (end == std::string_view::npos) end = wordFile.size();
        std::string_view line = wordFile.substr(pos, end - pos);
        pos = end + 1;
        std::string trimmed = utf8::trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        size_t cut = line.find('~');
        std::string word = normaliseForCheck(line.substr(0, cut));
        // A line of punctuation alone normalises to nothing; an empty word would match at every
        // position.
        if (word.empty()) continue;
        auto& allowed = byWord[word];
        while (cut != std::string_view::npos) {
            size_t next = line.find('~', cut + 1);
            // For "ban ~ urban ~ banner" the loop takes the text between one "~" and the next, and
            // the last phrase runs to the end of the line.
            std::string phrase = normaliseForCheck(
                line.substr(cut + 1, next == std::string_view::npos ? next : next - cut - 1));
            // A phrase without the word could never excuse an occurrence of it.
            if (phrase.find(word) != std::string::npos) allowed.push_back(std::move(phrase));
            cut = next;
        }
    }
    for (auto& [word, allowed] : byWord) entries_.push_back({word, std::move(allowed)});
}

// True when at least one occurrence is not excused. An empty list never hits.
bool TextChecker::hits(std::string_view text) const {
    if (entries_.empty()) return false;
    std::string n = normaliseForCheck(text);
    // An occurrence at `at` is excused when an allowed phrase covers it. UTF-8 is self-synchronising, so a
    // byte search never matches in the middle of a character.
    auto excused = [&](const Entry& e, size_t at) {
        return std::any_of(e.allowed.begin(), e.allowed.end(), [&](const std::string& phrase) {
            // The phrase is laid over the text so that its own copy of the word falls on the
            // occurrence. With word "ban", phrase "urban" and text "suburban", at is 5 and inner
            // is 2, so the comparison starts at 3 and matches. Each copy of the word in the phrase
            // is tried, and at >= inner keeps the subtraction from wrapping below zero.
            for (size_t inner = phrase.find(e.word); inner != std::string::npos;
                 inner = phrase.find(e.word, inner + 1))
                if (at >= inner && n.compare(at - inner, phrase.size(), phrase) == 0) return true;
            return false;
        });
    };
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        // Advancing by one byte instead of the word's length also finds overlapping occurrences,
        // and one excused occurrence does not end the search.
        for (size_t at = n.find(e.word); at != std::string::npos; at = n.find(e.word, at + 1))
            if (!excused(e, at)) return true;
        return false;
    });
}

}  // namespace lumora::domain
