#include "core/base64.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(DecodeBase64, DecodesLenientlyAndNeverFails) {
    const Case cases[] = {
        {"padded single byte", "QQ==", "A"},
        {"unpadded single byte", "QQ", "A"},
        {"spaces and a line break between symbols", "Q \nQ", "A"},
        {"symbols after the first padding are ignored", "QQ==QUJD", "A"},
        {"full groups", "SGVsbG8=", "Hello"},
        {"plus and slash", "+/+/", "\xfb\xff\xbf"},
        {"url-safe and other characters are skipped",
         "S-G_V,s\xe4\xb8\xad"
         "bG8",
         "Hello"},
        {"empty text", "", ""},
        {"only padding", "====", ""},
        {"a lone symbol leaves too few bits for a byte", "Q", ""},
        {"a data address head is decoded as data", "data:image/png;base64,QQ==",
         std::string("\x75\xab\x5a\x8a\x66\xa0\x7b\xfa\x67\x81\xb6\xac\x7b\xae\x10", 15)},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_base64(c.input), c.expected) << c.name;
}

TEST(DecodeBase64, HandlesLargeInput) {
    std::string text;
    for (int i = 0; i < 1'000'000; ++i) text += "AAAA";
    EXPECT_EQ(decode_base64(text).size(), 3'000'000u);
}

}  // namespace
}  // namespace lumora
