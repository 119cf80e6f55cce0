#include "core/folders.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace lumora {
namespace {

TEST(Folders, PictureFolderFollowsUserProfileThenHomeThenCurrentFolder) {
    struct Case {
        std::map<std::string, std::string> env;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {{{"USERPROFILE", "/profile"}, {"HOME", "/home/x"}}, "/profile/Pictures/Lumora"},
        {{{"HOME", "/home/x"}}, "/home/x/Pictures/Lumora"},
        {{}, "./Pictures/Lumora"},
    };
    for (const auto& c : cases) EXPECT_EQ(picture_folder(test::fake_environment(c.env)), c.expected);
}

TEST(Folders, UpdateFolderLiesInTheTemporaryFolder) {
    EXPECT_EQ(update_folder("/tmp"), std::filesystem::path("/tmp/lumora-update"));
}

TEST(Folders, PathTextReplacesInvalidUtf8) {
    EXPECT_EQ(path_text("/home/\xe5\x9b\xbe/a.png"), "/home/\xe5\x9b\xbe/a.png");
    EXPECT_EQ(path_text("/home/\xff/a.png"), "/home/\xef\xbf\xbd/a.png");
    EXPECT_EQ(to_valid_utf8("\xe5\x9b"), "\xef\xbf\xbd");
    EXPECT_EQ(to_valid_utf8("\xed\xa0\x80"),
              "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // surrogates are not UTF-8
}

}  // namespace
}  // namespace lumora
