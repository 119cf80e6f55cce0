#include "core/commands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support.h"

namespace lumora {
namespace {

using nlohmann::json;

class Commands : public ::testing::Test {
  protected:
    Commands() {
        context.env = test::fake_environment({{"HOME", (temp.path() / "home").string()}});
        context.temp_folder = temp.path() / "tmp";
        context.reveal_in_file_manager = [this](const std::filesystem::path& p) {
            revealed.push_back(p);
            return reveal_result;
        };
        context.open_with_default_app = [this](const std::filesystem::path& p) {
            opened.push_back(p);
            return Status{};
        };
    }
    std::filesystem::path pictures() const { return temp.path() / "home" / "Pictures" / "Lumora"; }

    test::TempFolder temp;
    CommandContext context;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::filesystem::path> opened;
    Status reveal_result;
};

TEST_F(Commands, ArgumentsMustBePresentTexts) {
    struct Case {
        const char* command;
        json args;
        const char* message;
    };
    const Case cases[] = {
        {"download_and_open", json::object(),
         "invalid args `url` for command `download_and_open`: missing required key url"},
        {"download_and_open", json{{"url", 5}},
         "invalid args `url` for command `download_and_open`: expected a text, got number"},
        {"download_and_open", json(nullptr),
         "invalid args `url` for command `download_and_open`: missing required key url"},
        {"save_image_to_gallery", json{{"base64", "QQ=="}},
         "invalid args `fileName` for command `save_image_to_gallery`: missing required key fileName"},
        {"save_image_to_gallery", json{{"base64", json::array()}, {"fileName", "a.png"}},
         "invalid args `base64` for command `save_image_to_gallery`: expected a text, got array"},
        {"share_image", json{{"base64", "QQ=="}},
         "invalid args `text` for command `share_image`: missing required key text"},
        {"share_image", json{{"base64", nullptr}, {"text", ""}},
         "invalid args `base64` for command `share_image`: expected a text, got null"},
        {"open_everything", json::object(), "unknown command `open_everything`"},
    };
    for (const auto& c : cases) {
        auto result = run_command(c.command, c.args, context);
        ASSERT_FALSE(result.ok()) << c.command;
        EXPECT_EQ(result.error(), c.message);
    }
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "home"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(Commands, SaveWritesTheCleanedNameAndOverwrites) {
    auto first = save_image_to_gallery(json{{"base64", "QQ=="}, {"fileName", "a/b:c?.png"}}, context);
    ASSERT_TRUE(first.ok()) << first.error();
    const auto expected = pictures() / "a_b_c_.png";
    EXPECT_EQ(first->get<std::string>(), expected.string());
    EXPECT_EQ(test::read_file(expected), "A");

    auto second = save_image_to_gallery(json{{"base64", "Qg"}, {"fileName", "a/b:c?.png"}}, context);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(test::read_file(expected), "B");
    EXPECT_EQ(test::folder_entries(pictures()), std::vector<std::string>{"a_b_c_.png"});
    EXPECT_TRUE(revealed.empty());
}

TEST_F(Commands, SaveRefusesNamesThatNameAFolderAndLeavesNoFile) {
    for (const char* name : {"", ".", ".."}) {
        auto result = save_image_to_gallery(json{{"base64", "QQ=="}, {"fileName", name}}, context);
        EXPECT_FALSE(result.ok()) << "'" << name << "'";
    }
    auto nul = save_image_to_gallery(json{{"base64", "QQ=="}, {"fileName", std::string("a.png\0.exe", 10)}},
                                     context);
    EXPECT_FALSE(nul.ok());
    EXPECT_TRUE(test::folder_entries(pictures()).empty());
    EXPECT_TRUE(test::folder_entries(pictures().parent_path()) == std::vector<std::string>{"Lumora"});
}

TEST_F(Commands, SaveAnswersTheSystemErrorWhenThePictureFolderCannotBeMade) {
    std::filesystem::create_directories(temp.path() / "home");
    {
        std::ofstream blocker(temp.path() / "home" / "Pictures");  // a file where the folder should be
    }
    auto result = save_image_to_gallery(json{{"base64", "QQ=="}, {"fileName", "x.png"}}, context);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().find("Pictures"), std::string::npos) << result.error();
}

TEST_F(Commands, ShareWritesTheFixedNameRevealsItAndIgnoresText) {
    auto first = share_image(json{{"base64", "QQ=="}, {"text", "hello"}}, context);
    ASSERT_TRUE(first.ok()) << first.error();
    auto second = share_image(json{{"base64", "Qg=="}, {"text", ""}}, context);
    ASSERT_TRUE(second.ok());
    const auto file = pictures() / "Lumora分享卡.png";
    EXPECT_EQ(second->get<std::string>(), file.string());
    EXPECT_EQ(test::read_file(file), "B");
    EXPECT_EQ(test::folder_entries(pictures()), std::vector<std::string>{"Lumora分享卡.png"});
    EXPECT_EQ(revealed, (std::vector<std::filesystem::path>{file, file}));
}

TEST_F(Commands, ShareKeepsTheFileWhenTheFileManagerFails) {
    reveal_result = Error{"no file manager"};
    auto result = share_image(json{{"base64", "QQ=="}, {"text", ""}}, context);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "no file manager");
    EXPECT_EQ(test::read_file(pictures() / "Lumora分享卡.png"), "A");
}

TEST_F(Commands, PicturesGoUnderTheCurrentFolderWithoutHome) {
    context.env = test::fake_environment({});
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    auto result = save_image_to_gallery(json{{"base64", "QQ=="}, {"fileName", "n.png"}}, context);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(result.ok()) << result.error();
    const auto expected = temp.path() / "Pictures" / "Lumora" / "n.png";
    EXPECT_EQ(result->get<std::string>(), expected.string());
    EXPECT_TRUE(std::filesystem::exists(expected));
}

}  // namespace
}  // namespace lumora
