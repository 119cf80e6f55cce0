// The validator's own rules, on small fixtures, so a wrong rule cannot pass the shipped content by accident.
#include "content_rules.h"

#include <gtest/gtest.h>

namespace lumora::content {
namespace {

using Names = std::vector<std::string>;
using Words = std::set<std::string>;

TEST(FoodNames, ReadsTheNameBeforeTheAmount) {
    const std::vector<std::pair<std::string, Names>> cases = {
        {"番茄 2个", {"番茄"}},
        {"鸡蛋（打散） 2个", {"鸡蛋"}},
        {"猪肉末\u3000100克", {"猪肉末"}},
        {"葱、姜 适量", {"葱", "姜"}},
        {"生抽/老抽 各1勺", {"生抽", "老抽"}},
        {"盐", {"盐"}},
        {"  ", {}},
    };
    for (const auto& [line, names] : cases) EXPECT_EQ(foodNamesOf(line), names) << line;
}

TEST(IngredientTerms, ResolvesExactNamesAndNamesMostlyMadeOfATerm) {
    IngredientTerms terms;
    for (const char* t : {"虾仁", "山药", "蛋", "葱"}) terms.add(t);
    EXPECT_TRUE(terms.resolves("虾仁"));
    EXPECT_TRUE(terms.resolves("鲜虾仁"));
    EXPECT_TRUE(terms.resolves("铁棍山药"));
    EXPECT_TRUE(terms.resolves("大葱"));
    EXPECT_FALSE(terms.resolves("鹌鹑蛋")) << "a one-character term must not claim a longer food";
    EXPECT_FALSE(terms.resolves("清水"));
}

TEST(Allergens, FindsTheAllergenBehindEveryWordAndOnlyThere) {
    const std::vector<std::pair<std::string, Words>> cases = {
        {"皮蛋 2个", {"鸡蛋"}},  {"鹌鹑蛋 10个", {"鸡蛋"}}, {"虾皮 5克", {"虾"}},
        {"海米 10克", {"虾"}},   {"蟹味菇 100克", {}},      {"鱿鱼 200克", {}},
        {"鲍鱼 4只", {"贝类"}},  {"三文鱼 150克", {"鱼"}},  {"蒸鱼豉油 1勺", {}},
        {"香油 几滴", {"芝麻"}}, {"芝麻菜 50克", {}},       {"面粉 200克", {"小麦"}},
        {"玉米面 100克", {}},    {"奶白菜 300克", {}},      {"黄豆芽 200克", {"大豆"}},
        {"牛百叶 200克", {}},    {"核桃仁 20克", {"坚果"}}, {"板栗 10颗", {}},
        {"黄油 10克", {"牛奶"}}, {"芒果 1个", {"芒果"}},    {"生抽 1勺", {}},
    };
    for (const auto& [line, words] : cases) EXPECT_EQ(allergensIn(line), words) << line;
}

TEST(Energy, AcceptsPublishedFiguresAndCatchesTranscriptionSlips) {
    EXPECT_TRUE(energyPlausible(139, 13.1, 8.6, 2.4));   // egg
    EXPECT_TRUE(energyPlausible(265, 12.1, 1.5, 65.6));  // dried wood ear, fibre-rich
    EXPECT_TRUE(energyPlausible(898, 0, 99.8, 0));       // salad oil
    EXPECT_FALSE(energyPlausible(211, 1.7, 0.4, 10.9));  // kJ written in the kcal column
    EXPECT_FALSE(energyPlausible(46, 13.1, 8.6, 2.4));   // a dropped digit
}

TEST(Markup, AllowsOnlyPlainFormatting) {
    EXPECT_EQ(disallowedMarkup("<h2>一、说明</h2><p>正文<strong>重点</strong></p><ul><li>一</li></ul>"), "");
    for (const char* bad : {"<p onclick=\"x()\">hi</p>", "<script>alert(1)</script>",
                            "<a href=\"http://x\">x</a>", "<img src=x>", "<p>unclosed", "<!-- note -->"})
        EXPECT_NE(disallowedMarkup(bad), "") << bad;
    EXPECT_EQ(textRuns("<h2>标题</h2>\n<p> 一段 <strong>话</strong></p>"), Names({"标题", "一段", "话"}));
}

json goodRecipe() {
    return json::parse(
        R"({"id":"d001","name":"番茄炒蛋","meal":"dinner","stage":["3-6","6-12"],"isSide":false,
        "partner":"","type":"","tags":["禽蛋","健脾开胃","炒"],"allergy":["鸡蛋"],
        "ingredients":["番茄 2个","鸡蛋 3个"],"steps":["炒蛋","炒番茄"],"tips":"","timeTag":"10分钟","image":""})");
}

TEST(RecipeSchema, AcceptsAWellFormedDishAndNamesEachFault) {
    EXPECT_TRUE(recipeProblems(goodRecipe()).empty());
    const std::vector<std::pair<std::string, json>> faults = {
        {"numeric id", {{"id", 1}}},
        {"unknown meal", {{"meal", "lunch"}}},
        {"unknown stage", {{"stage", {"6-9"}}}},
        {"dinner without stage", {{"stage", json::array()}}},
        {"allergen outside the vocabulary", {{"allergy", {"海鲜"}}}},
        {"no 功效 tag", {{"tags", {"禽蛋", "炒"}}}},
        {"soup without 汤 or 羹", {{"type", "soup"}}},
        {"no ingredients", {{"ingredients", json::array()}}},
        {"isSide as text", {{"isSide", "false"}}},
    };
    for (const auto& [what, patch] : faults) {
        json r = goodRecipe();
        r.merge_patch(patch);
        EXPECT_FALSE(recipeProblems(r).empty()) << what;
    }
    json breakfast = goodRecipe();
    breakfast["meal"] = "breakfast";
    breakfast.erase("stage");
    EXPECT_TRUE(recipeProblems(breakfast).empty()) << "breakfasts suit every stage";
}

TEST(NutrientSchema, CatchesSlipsInTheFigures) {
    const std::string src = "中国食物成分表标准版（第6版）";
    EXPECT_TRUE(
        nutrientProblems("鸡蛋", {{"kcal", 139}, {"p", 13.1}, {"f", 8.6}, {"c", 2.4}, {"src", src}}).empty());
    EXPECT_TRUE(nutrientProblems("蔬菜", {{"kcal", 20}, {"src", src}}).empty()) << "figures are optional";
    const std::vector<std::pair<std::string, json>> faults = {
        {"negative", {{"kcal", 20}, {"p", -1}, {"src", src}}},
        {"text figure", {{"kcal", "北京"}, {"src", src}}},
        {"two decimals", {{"kcal", 20}, {"p", 1.25}, {"src", src}}},
        {"no source", {{"kcal", 20}}},
        {"no figures", {{"src", src}}},
        {"kJ in the kcal column", {{"kcal", 211}, {"p", 1.7}, {"f", 0.4}, {"c", 10.9}, {"src", src}}},
    };
    for (const auto& [what, entry] : faults) EXPECT_FALSE(nutrientProblems("x", entry).empty()) << what;
}

}  // namespace
}  // namespace lumora::content
