// The validator's own rules, on small fixtures, so a wrong rule cannot pass the shipped content by accident.
#include "content_rules.h"

#include <gtest/gtest.h>

namespace lumora::content {
namespace {

using Names = std::vector<std::string>;
using Words = std::set<std::string>;

// The cases cover each way a line is cut: plain and full-width blanks, a bracketed note and two
// separators. A line without an amount is a name as a whole, and a blank line has no names.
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

// A few foods whose names overlap the way real ones do: 蛋 inside 鹌鹑蛋, 蟹 inside 蟹味菇, 面条 after 荞麦.
IngredientCatalogue smallCatalogue() {
    // 生抽 and 蚝油 have an empty group on purpose for the tests: any main tag in a dish made of them
    // alone must come from their allergens.
    return IngredientCatalogue(json::parse(R"([
      {"id":"egg","name":"鸡蛋","alias":["蛋","蛋清"],"allergens":["鸡蛋"],"group":"禽蛋"},
      {"id":"quail","name":"鹌鹑蛋","alias":[],"allergens":["鸡蛋"],"group":"禽蛋","chokingUnder6":true},
      {"id":"soy","name":"生抽","alias":["酱油"],"allergens":["大豆","小麦"],"group":""},
      {"id":"oyster","name":"蚝油","alias":[],"allergens":["贝类"],"group":""},
      {"id":"driedShrimp","name":"虾皮","alias":[],"allergens":["虾"],"group":"水产"},
      {"id":"shrimp","name":"虾仁","alias":[],"allergens":["虾"],"group":"水产"},
      {"id":"yam","name":"山药","alias":["铁棍山药"],"allergens":[],"group":"蔬果"},
      {"id":"mushroom","name":"蟹味菇","alias":[],"allergens":[],"group":"菌豆"},
      {"id":"crab","name":"螃蟹","alias":["蟹"],"allergens":["蟹"],"group":"水产"},
      {"id":"noodles","name":"面条","alias":[],"allergens":["小麦"],"group":"谷物"},
      {"id":"buckwheat","name":"荞麦","alias":[],"allergens":[],"group":"谷物"}
    ])"));
}

// Reduces the found foods to ids, keeping order and repeats, so that a test can compare plain
// lists instead of pointers.
std::vector<std::string> idsIn(const IngredientCatalogue& c, std::string_view text) {
    std::vector<std::string> ids;
    for (const Food* f : c.foodsIn(text)) ids.push_back(f->id);
    return ids;
}

// 鹌鹑蛋 is matched whole at its first character, which moves past 蛋 before the egg's alias can match
// there. In the same way 铁棍山药 is used up by the alias and does not find 山药 again, while 鲜虾仁 skips
// 鲜 because no term starts with it.
TEST(IngredientCatalogue, CutsNamesLongestTermFirstAsTheDishDetailLinksThem) {
    auto c = smallCatalogue();
    const std::vector<std::pair<std::string, Names>> cases = {
        {"鹌鹑蛋", {"quail"}},
        {"蛋清", {"egg"}},
        {"蟹味菇", {"mushroom"}},
        {"荞麦面条", {"buckwheat", "noodles"}},
        {"鲜虾仁", {"shrimp"}},
        {"铁棍山药", {"yam"}},
        {"清水", {}},
    };
    for (const auto& [name, ids] : cases) EXPECT_EQ(idsIn(c, name), ids) << name;
    // At the first position 蛋清 wins over the shorter 蛋 and becomes 鸡蛋. 炒 is in no term and is
    // copied, and 蟹 becomes 螃蟹.
    EXPECT_EQ(c.canonical("蛋清炒蟹"), "鸡蛋炒螃蟹");
}

TEST(IngredientCatalogue, ANameResolvesOnlyWhenItsTermsMakeUpHalfOfIt) {
    auto c = smallCatalogue();
    for (const char* food : {"虾仁", "鲜虾仁", "荞麦面条", "铁棍山药"}) EXPECT_TRUE(c.resolves(food)) << food;
    // 清水 and 大葱 contain no term at all, while 咸鸭蛋黄 contains 蛋, which is one character of four and
    // less than half.
    for (const char* food : {"清水", "咸鸭蛋黄", "大葱"}) EXPECT_FALSE(c.resolves(food)) << food;
}

TEST(DishNeeds, CollectsAllergensKindsAndChokingHazardsOfEveryLine) {
    auto c = smallCatalogue();
    struct Case {
        // Must hold at least one line, because the first one labels the failure messages.
        Names lines;
        Words allergens, mainTags, choking;
    };
    const std::vector<Case> cases = {
        // Soy sauce is a seasoning: allergens, but no kind of main food.
        {{"生抽 1勺"}, {"大豆", "小麦"}, {}, {}},
        // An egg white as a binder still makes the dish one with eggs.
        {{"山药 200克", "蛋清 1个"}, {"鸡蛋"}, {"蔬果", "禽蛋"}, {}},
        // Dried shrimp is aquatic food however little of it there is.
        {{"虾皮 5克"}, {"虾"}, {"水产"}, {}},
        // Oyster sauce has no group of its own; its shellfish makes the dish aquatic.
        {{"蚝油 10克"}, {"贝类"}, {"水产"}, {}},
        {{"鹌鹑蛋 6个", "蟹味菇 100克"}, {"鸡蛋"}, {"禽蛋", "菌豆"}, {"鹌鹑蛋"}},
    };
    for (const auto& k : cases) {
        // dishNeeds reads nothing but `ingredients`, so the fixture can leave out the other recipe
        // members.
        json recipe = {{"ingredients", k.lines}};
        auto needs = dishNeeds(recipe, c);
        EXPECT_EQ(needs.allergens, k.allergens) << k.lines[0];
        EXPECT_EQ(needs.mainTags, k.mainTags) << k.lines[0];
        EXPECT_EQ(needs.chokingFoods, k.choking) << k.lines[0];
        // All foods in these cases are in the small catalogue, so a name left over would mean that
        // a line was cut wrongly.
        EXPECT_TRUE(needs.unresolved.empty()) << k.lines[0];
    }
    auto needs = dishNeeds(json{{"ingredients", {"清水 500毫升", "虾仁 100克"}}}, c);
    // 清水 is not in the catalogue and is reported without its amount; 虾仁 resolves and must not
    // appear.
    EXPECT_EQ(needs.unresolved, Names({"清水"}));
}

TEST(Energy, AcceptsPublishedFiguresAndCatchesTranscriptionSlips) {
    EXPECT_TRUE(energyPlausible(139, 13.1, 8.6, 2.4));   // egg
    // The formula gives 48.4 + 13.5 + 262.4 = 324.3, which is 59.3 away; a quarter of 265 allows
    // 66.25. This case guards against narrowing the margin.
    EXPECT_TRUE(energyPlausible(265, 12.1, 1.5, 65.6));  // dried wood ear, fibre-rich
    EXPECT_TRUE(energyPlausible(898, 0, 99.8, 0));       // salad oil
    // The figures add up to 54 kcal, so the gap is 157 against a margin of 52.75.
    EXPECT_FALSE(energyPlausible(211, 1.7, 0.4, 10.9));  // kJ written in the kcal column
    // The figures add up to 139.4, a gap of 93.4, and at 46 kcal the fixed margin of 25 applies.
    EXPECT_FALSE(energyPlausible(46, 13.1, 8.6, 2.4));   // a dropped digit
}

TEST(Markup, AllowsOnlyPlainFormatting) {
    EXPECT_EQ(disallowedMarkup("<h2>一、说明</h2><p>正文<strong>重点</strong></p><ul><li>一</li></ul>"), "");
    // "<p>unclosed" uses an allowed tag and is caught by the stack at the end of the text; the
    // others fail on the text inside their first tag.
    for (const char* bad : {"<p onclick=\"x()\">hi</p>", "<script>alert(1)</script>",
                            "<a href=\"http://x\">x</a>", "<img src=x>", "<p>unclosed", "<!-- note -->"})
        EXPECT_NE(disallowedMarkup(bad), "") << bad;
    // The line break between the two blocks is a blank run and must not appear, and the blanks
    // around 一段 are trimmed.
    EXPECT_EQ(textRuns("<h2>标题</h2>\n<p> 一段 <strong>话</strong></p>"), Names({"标题", "一段", "话"}));
}

// Builds a new object on each call, so a patch made for one case cannot reach the next.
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
        {"tag outside the vocabulary", {{"tags", {"禽蛋", "健脾开胃", "煎"}}}},
        {"soup without 汤 or 羹", {{"type", "soup"}}},
        {"no ingredients", {{"ingredients", json::array()}}},
        {"isSide as text", {{"isSide", "false"}}},
    };
    // The check asks for some problem, not for a particular message. Each patch therefore breaks
    // one rule and leaves the rest valid: 煎 is added beside a proper 主材 and 功效 tag, so only the
    // vocabulary check can object.
    for (const auto& [what, patch] : faults) {
        json r = goodRecipe();
        // merge_patch replaces a whole member, lists included, so a patched `tags` list stands
        // alone and is not added to the good one.
        r.merge_patch(patch);
        EXPECT_FALSE(recipeProblems(r).empty()) << what;
    }
    json breakfast = goodRecipe();
    breakfast["meal"] = "breakfast";
    // Without the dinner meal an absent stage is allowed; the same recipe as a dinner would be
    // refused.
    breakfast.erase("stage");
    EXPECT_TRUE(recipeProblems(breakfast).empty()) << "breakfasts suit every stage";
}

TEST(IngredientSchema, NeedsAllergensAndAGroupFromTheVocabulary) {
    json good = json::parse(R"({"id":"ing002","name":"生抽","alias":["酱油"],"allergens":["大豆","小麦"],
        "group":"","suitable":"炒菜","unsuitable":"大豆或小麦过敏者不吃","nutrition":"提鲜","select":"看配料表",
        "store":"阴凉处"})");
    EXPECT_TRUE(ingredientProblems(good).empty());
    // In a merge patch null removes the member, so the two nullptr cases test an absent field
    // rather than a null one.
    const std::vector<std::pair<std::string, json>> faults = {
        {"no allergens member", {{"allergens", nullptr}}},
        {"allergen outside the vocabulary", {{"allergens", {"海鲜"}}}},
        {"repeated allergen", {{"allergens", {"大豆", "大豆"}}}},
        {"group outside the 主材 values", {{"group", "调料"}}},
        {"no group member", {{"group", nullptr}}},
        {"choking flag as text", {{"chokingUnder6", "yes"}}},
    };
    for (const auto& [what, patch] : faults) {
        json i = good;
        i.merge_patch(patch);
        EXPECT_FALSE(ingredientProblems(i).empty()) << what;
    }
}

TEST(NutrientSchema, CatchesSlipsInTheFigures) {
    const std::string src = "中国食物成分表标准版（第6版）";
    EXPECT_TRUE(
        nutrientProblems("鸡蛋", {{"kcal", 139}, {"p", 13.1}, {"f", 8.6}, {"c", 2.4}, {"src", src}}).empty());
    // With kcal as the single main figure the energy comparison is skipped, so this case tests
    // just the ranges and decimals of both minerals.
    EXPECT_TRUE(nutrientProblems("虾皮", {{"kcal", 153}, {"ca", 991}, {"fe", 6.7}, {"src", src}}).empty());
    EXPECT_TRUE(nutrientProblems("橄榄油", {{"kcal", 899}, {"ca", 0}, {"fe", 0.4}, {"src", src}}).empty())
        << "a trace is 0";
    EXPECT_TRUE(nutrientProblems("蔬菜", {{"kcal", 20}, {"src", src}}).empty()) << "figures are optional";
    // Most cases carry a valid kcal of 20 so that "no figures" cannot hide a rule that fails to
    // work. In the kJ case each figure is in range with at most one decimal, so only the energy
    // comparison can catch it.
    const std::vector<std::pair<std::string, json>> faults = {
        {"negative", {{"kcal", 20}, {"p", -1}, {"src", src}}},
        {"text figure", {{"kcal", "北京"}, {"src", src}}},
        {"two decimals", {{"kcal", 20}, {"p", 1.25}, {"src", src}}},
        {"no source", {{"kcal", 20}}},
        {"no figures", {{"src", src}}},
        {"kJ in the kcal column", {{"kcal", 211}, {"p", 1.7}, {"f", 0.4}, {"c", 10.9}, {"src", src}}},
        {"calcium as text", {{"kcal", 20}, {"ca", "Tr"}, {"src", src}}},
        {"calcium with a decimal", {{"kcal", 20}, {"ca", 56.5}, {"src", src}}},
        {"iron with two decimals", {{"kcal", 20}, {"fe", 0.12}, {"src", src}}},
        {"negative iron", {{"kcal", 20}, {"fe", -1}, {"src", src}}},
        {"calcium in µg", {{"kcal", 20}, {"ca", 56000}, {"src", src}}},
    };
    // The food name is a fixed non-blank text, so the empty-name message cannot make a case pass.
    for (const auto& [what, entry] : faults) EXPECT_FALSE(nutrientProblems("x", entry).empty()) << what;
}

}  // namespace
}  // namespace lumora::content
