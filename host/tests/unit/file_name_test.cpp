#include "core/file_name.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(SanitizeFileName, ReplacesExactlyTheNineReservedCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"a/b:c?.png", "a_b_c_.png"},
        {R"(\/:*?"<>|)", "_________"},
        {"周菜单 2024.png", "周菜单 2024.png"},
        {"  Trailing.PNG  ", "  Trailing.PNG  "},
        {"CON", "CON"},
        {"", ""},
        {".", "."},
        {"..", ".."},
        {"a..b", "a..b"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(sanitize_file_name(input), expected) << input;
}

}  // namespace
}  // namespace lumora
