// The ingredient and nutrient catalogues behind the dish detail and the Meals page's nutrient lookup.
#include <gtest/gtest.h>

#include <map>

#include "content_files.h"
#include "content_rules.h"

namespace lumora::content {
namespace {

std::string report(const std::vector<std::string>& problems, size_t limit = 40) {
    std::string out;
    for (size_t i = 0; i < problems.size() && i < limit; ++i) out += "\n  " + problems[i];
    if (problems.size() > limit) out += "\n  … and " + std::to_string(problems.size() - limit) + " more";
    return out;
}

TEST(Ingredients, EveryRecordIsCompleteAndTheCatalogueIsBroad) {
    const auto& list = shippedContent().ingredients;
    ASSERT_TRUE(list.has_value()) << "ingredients.json is missing or not JSON";
    ASSERT_TRUE(list->is_array());
    std::vector<std::string> problems;
    for (const auto& i : *list)
        for (const auto& p : ingredientProblems(i))
            problems.push_back(i.value("name", json("?")).dump() + ": " + p);
    EXPECT_TRUE(problems.empty()) << report(problems);
    EXPECT_GE(list->size(), 160u);
}

TEST(Ingredients, IdsNamesAndAliasesPointToOneFoodEach) {
    const auto& list = shippedContent().ingredients;
    ASSERT_TRUE(list && list->is_array());
    std::set<std::string> ids;
    std::map<std::string, std::string> termOwner;
    std::vector<std::string> problems;
    for (const auto& i : *list) {
        if (!i.is_object() || !i.contains("name") || !i["name"].is_string()) continue;
        std::string name = i["name"].get<std::string>();
        if (i.contains("id") && i["id"].is_string() && !ids.insert(i["id"].get<std::string>()).second)
            problems.push_back("id " + i["id"].get<std::string>() + " repeats");
        std::vector<std::string> terms = {name};
        if (i.contains("alias") && i["alias"].is_array())
            for (const auto& a : i["alias"])
                if (a.is_string()) terms.push_back(a.get<std::string>());
        std::set<std::string> own;
        for (const auto& t : terms) {
            if (!own.insert(t).second) continue;  // an alias equal to the name is only redundant
            auto [it, fresh] = termOwner.emplace(t, name);
            // The dish detail links a term to the first food that owns it, so a shared term hides the other
            // food.
            if (!fresh) problems.push_back("\"" + t + "\" names both " + it->second + " and " + name);
        }
    }
    EXPECT_TRUE(problems.empty()) << report(problems);
}

TEST(Nutrients, FiguresArePlausibleAndNameTheirSource) {
    const auto& map = shippedContent().nutrients;
    ASSERT_TRUE(map.has_value()) << "nutrients.json is missing or not JSON";
    ASSERT_TRUE(map->is_object());
    std::vector<std::string> problems;
    for (const auto& [food, entry] : map->items())
        for (const auto& p : nutrientProblems(food, entry)) problems.push_back(p);
    EXPECT_TRUE(problems.empty()) << report(problems);
    EXPECT_GE(map->size(), 260u);
}

TEST(Nutrients, EveryFigureComesFromTheChineseFoodCompositionTables) {
    const auto& map = shippedContent().nutrients;
    ASSERT_TRUE(map && map->is_object());
    for (const auto& [food, entry] : map->items())
        EXPECT_EQ(entry.value("src", std::string()), "中国食物成分表标准版（第6版）") << food;
}

TEST(Nutrients, CommonFoodsOfTheMenuCanBeLookedUp) {
    const auto& map = shippedContent().nutrients;
    ASSERT_TRUE(map && map->is_object());
    // The lookup's placeholder names these two; the rest are staples of almost every week's menu.
    for (const char* food :
         {"鸡蛋", "大米", "番茄", "猪里脊", "鸡胸肉", "豆腐", "牛奶", "土豆", "胡萝卜", "菠菜"})
        EXPECT_TRUE(map->contains(food)) << food;
}

}  // namespace
}  // namespace lumora::content
