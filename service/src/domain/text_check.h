#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumora::domain {

// Lower case, full-width forms folded to half-width, white space and punctuation removed, so that
// "Ａ b-c" and "abc" compare equal.
std::string normaliseForCheck(std::string_view text);

// The word list of the text check ("words.txt": one entry a line, "#" starts a comment line). An entry is a
// word, optionally followed by phrases that contain it, each after a "~": an occurrence of the word inside
// one of its phrases is ordinary language ("他妈的 ~ 给他妈的" lets "给他妈的礼物" pass), any other
// occurrence is a hit.
class TextChecker {
  public:
    TextChecker() = default;
    explicit TextChecker(std::string_view wordFile);
    bool hits(std::string_view text) const;
    size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        std::string word;                  // normalised, non-empty
        std::vector<std::string> allowed;  // normalised phrases that contain the word
    };
    std::vector<Entry> entries_;  // one per word
};

}  // namespace lumora::domain
