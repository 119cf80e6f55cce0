#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumora::domain {

// Lower case, full-width forms folded to half-width, white space and punctuation removed, so that
// "Ａ b-c" and "abc" compare equal.
std::string normaliseForCheck(std::string_view text);

// The word list of the text check ("words.txt": one word a line, "#" starts a comment line).
class TextChecker {
  public:
    TextChecker() = default;
    explicit TextChecker(std::string_view wordFile);
    bool hits(std::string_view text) const;
    size_t size() const { return words_.size(); }

  private:
    std::vector<std::string> words_;  // normalised, non-empty, without repeats
};

}  // namespace lumora::domain
