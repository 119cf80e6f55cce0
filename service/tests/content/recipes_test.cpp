// The recipe catalogue as the planner receives it: every recipes*.json file, concatenated in file-name order.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "content_files.h"
#include "content_rules.h"

namespace lumora::content {
namespace {

// Tests the recipe records one by one and as a whole: their shape, unique ids and names, side dish
// partners, allergens, tags, choking hazards and the size of the catalogue. Tests walk
// allDishes(), where a Dish pairs a pointer into the shipped JSON, which it does not own, with the
// file name for messages. They collect problems and fail once at the end through report(). What a
// dish contains comes from dishNeeds() and the shared catalogue(), so those checks are only as
// complete as the ingredient data.
struct Dish {
    const json* record;
    std::string file;
};

// All recipe records of all files, with the file each came from.
std::vector<Dish> allDishes() {
    // Files that are not arrays are skipped here and reported by the first test. Dishes keep file
    // order and then record order, so in the duplicate checks the later record is the one
    // reported.
    std::vector<Dish> dishes;
    for (const auto& file : shippedContent().recipeFiles)
        if (file.list.is_array())
            for (const auto& r : file.list) dishes.push_back({&r, file.name});
    return dishes;
}

// A missing field or one of another type gives an empty string instead of an exception, and so
// does a record that is not an object, since find then returns end(). One malformed record
// therefore cannot stop a test.
std::string text(const json& r, const char* field) {
    auto it = r.find(field);
    return it != r.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON true counts; the string "true" or the number 1 reads as false.
bool flag(const json& r, const char* field) {
    auto it = r.find(field);
    return it != r.end() && it->is_boolean() && it->get<bool>();
}

// Entries that are not strings are left out, so the result can be shorter than the JSON array.
std::vector<std::string> list(const json& r, const char* field) {
    std::vector<std::string> out;
    auto it = r.find(field);
    if (it != r.end() && it->is_array())
        for (const auto& v : *it)
            if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

std::string label(const Dish& d) {
    return d.file + " " + text(*d.record, "id") + " " + text(*d.record, "name");
}

const IngredientCatalogue& catalogue() {
    // Built on the first call and shared by all tests. Without ingredient data it is built from an
    // empty array, which the ingredient test below rejects by asserting that foods() is not empty.
    static const IngredientCatalogue c(shippedContent().ingredients.value_or(json::array()));
    return c;
}

// Breakfasts without a stage list suit every stage.
bool suitsStage(const json& r, const std::string& stage) {
    // Only an absent stage field gets the breakfast rule. A dinner without the field suits no
    // stage, and a breakfast that has the field is judged by its list, so an empty list suits
    // none.
    if (!r.contains("stage")) return text(r, "meal") == "breakfast";
    auto stages = list(r, "stage");
    return std::find(stages.begin(), stages.end(), stage) != stages.end();
}

// Joins the first problems into one failure message, so a broken file reads as a list, not a flood.
std::string report(const std::vector<std::string>& problems, size_t limit = 40) {
    std::string out;
    // With 45 problems and the default limit of 40, this writes 40 lines and the next statement
    // adds "… and 5 more".
    for (size_t i = 0; i < problems.size() && i < limit; ++i) out += "\n  " + problems[i];
    if (problems.size() > limit) out += "\n  … and " + std::to_string(problems.size() - limit) + " more";
    return out;
}

TEST(Recipes, EveryFileIsAListOfWellFormedDishes) {
    const auto& content = shippedContent();
    ASSERT_FALSE(content.recipeFiles.empty()) << "no recipes*.json in " << LUMORA_CONTENT_DATA_DIR;
    std::vector<std::string> problems;
    // The error list can also concern other documents, so only entries that start with "recipes"
    // count here.
    for (const auto& e : content.errors)
        if (e.rfind("recipes", 0) == 0) problems.push_back(e);
    for (const auto& file : content.recipeFiles)
        if (!file.list.is_array()) problems.push_back(file.name + ": not a JSON array");
    for (const auto& d : allDishes())
        for (const auto& p : recipeProblems(*d.record)) problems.push_back(label(d) + ": " + p);
    EXPECT_TRUE(problems.empty()) << report(problems);
}

TEST(Recipes, IdsAndDishesAreUniqueAcrossBothMeals) {
    // Both maps keep the first holder, because emplace leaves an existing entry alone. The message
    // can therefore name the earlier file or dish.
    std::map<std::string, std::string> idSeenIn, dishSeenAs;
    std::vector<std::string> problems;
    for (const auto& d : allDishes()) {
        std::string id = text(*d.record, "id"), name = text(*d.record, "name");
        if (!id.empty() && !idSeenIn.emplace(id, d.file).second)
            problems.push_back("id " + id + " in " + d.file + " is already used in " + idSeenIn[id]);
        // The same dish under another id splits its ratings and fills a week with it twice. Names are
        // compared with every food under its main name and in any order ("南瓜小米粥" is "小米南瓜粥").
        auto chars = utf8Chars(catalogue().canonical(name));
        // Sorting whole characters rather than bytes makes word order irrelevant: 南瓜小米粥 and 小米南瓜粥
        // give the same five sorted characters. Any two names made of the same characters count as
        // one dish, even if they mean different things.
        std::sort(chars.begin(), chars.end());
        std::string sorted;
        for (const auto& c : chars) sorted += c;
        auto [it, fresh] = dishSeenAs.emplace(sorted, label(d));
        // Dishes without a name all share one empty key, so they are exempt here and not reported
        // as copies of each other.
        if (!name.empty() && !fresh) problems.push_back(label(d) + " is the same dish as " + it->second);
    }
    EXPECT_TRUE(problems.empty()) << report(problems);
}

TEST(Recipes, SideDishesBelongToAMainDishOfTheSameMeal) {
    std::map<std::string, const json*> byId;
    // The map is completed before any partner is looked up, because a side dish may come before
    // its main dish or sit in another file.
    for (const auto& d : allDishes()) byId.emplace(text(*d.record, "id"), d.record);
    std::vector<std::string> problems;
    for (const auto& d : allDishes()) {
        const json& r = *d.record;
        std::string partner = text(r, "partner");
        if (!flag(r, "isSide")) {
            if (!partner.empty()) problems.push_back(label(d) + ": a main dish with partner " + partner);
            continue;
        }
        // The order of the branches matters: the later ones dereference it, so a missing partner
        // must be caught first. The empty name is tested separately because a record without an id
        // is stored under the empty key and would otherwise be found.
        auto it = byId.find(partner);
        if (partner.empty() || it == byId.end())
            problems.push_back(label(d) + ": partner \"" + partner + "\" does not exist");
        else if (flag(*it->second, "isSide"))
            problems.push_back(label(d) + ": partner " + partner + " is itself a side dish");
        else if (text(*it->second, "meal") != text(r, "meal"))
            problems.push_back(label(d) + ": partner " + partner + " belongs to another meal");
    }
    EXPECT_TRUE(problems.empty()) << report(problems);
}

TEST(Recipes, EveryFoodOfTheIngredientLinesIsInTheIngredientCatalogue) {
    ASSERT_FALSE(catalogue().foods().empty()) << "ingredients.json is missing or empty";
    // Allergens and main-ingredient tags are read from the catalogue, so an unknown food would hide its
    // allergens from the check below.
    std::map<std::string, int> missing;
    // foods holds each distinct name once and serves as the total, while missing counts how often
    // a name stayed unresolved, so the most used gaps stand out.
    std::set<std::string> foods;
    for (const auto& d : allDishes()) {
        for (const auto& line : list(*d.record, "ingredients"))
            for (const auto& food : foodNamesOf(line)) foods.insert(food);
        for (const auto& food : dishNeeds(*d.record, catalogue()).unresolved) ++missing[food];
    }
    ASSERT_FALSE(foods.empty());
    std::vector<std::string> problems;
    for (const auto& [food, uses] : missing) problems.push_back(food + " (" + std::to_string(uses) + "×)");
    // Printed on success as well: with 200 distinct foods and 3 unknown ones it shows 197/200.
    std::cout << "[content] ingredient coverage " << foods.size() - missing.size() << "/" << foods.size()
              << "\n";
    EXPECT_TRUE(problems.empty()) << "foods the ingredient catalogue does not know:" << report(problems, 100);
}

TEST(Recipes, AllergyListsNameEveryAllergenOfTheIngredients) {
    std::vector<std::string> problems;
    for (const auto& d : allDishes()) {
        auto named = list(*d.record, "allergy");
        // The comparison runs one way: an allergen derived from the ingredients must be listed,
        // but a dish may list more than the catalogue derives.
        std::set<std::string> have(named.begin(), named.end());
        for (const auto& allergen : dishNeeds(*d.record, catalogue()).allergens)
            if (!have.count(allergen)) problems.push_back(label(d) + ": needs allergy " + allergen);
    }
    EXPECT_TRUE(problems.empty()) << report(problems, 60);
}

TEST(Recipes, MainIngredientTagsNameEveryKindOfFoodInTheDish) {
    // "不吃 禽蛋" and "不吃 水产" drop dishes by these tags.
    std::vector<std::string> problems;
    for (const auto& d : allDishes()) {
        auto tags = list(*d.record, "tags");
        // As with allergies, extra tags are accepted; only a derived tag that is absent is a
        // problem.
        std::set<std::string> have(tags.begin(), tags.end());
        for (const auto& tag : dishNeeds(*d.record, catalogue()).mainTags)
            if (!have.count(tag)) problems.push_back(label(d) + ": needs the 主材 tag " + tag);
    }
    EXPECT_TRUE(problems.empty()) << report(problems, 60);
}

TEST(Recipes, NoDishForThreeToSixYearOldsHoldsAChokingHazard) {
    std::vector<std::string> problems;
    for (const auto& d : allDishes()) {
        // Breakfasts without a stage list pass this filter too, so they must be free of choking
        // hazards.
        if (!suitsStage(*d.record, "3-6")) continue;
        for (const auto& food : dishNeeds(*d.record, catalogue()).chokingFoods)
            problems.push_back(label(d) + ": suits 3-6 but holds " + food);
    }
    EXPECT_TRUE(problems.empty()) << report(problems);
}

TEST(Recipes, EveryDishNamesHowItIsCooked) {
    // Drinks blended from fruit and milk (香蕉牛奶, 胡萝卜苹果汁, 胡萝卜苹果橙汁; the carrot is only
    // blanched) are not cooked, and the cooking facet has no word for blending.
    const std::set<std::string> uncooked = {"b082", "b094", "d184"};
    const auto& methods = facetValues("烹饪方式");
    std::vector<std::string> problems;
    for (const auto& d : allDishes()) {
        auto tags = list(*d.record, "tags");
        // One tag from the cooking facet is enough, and the facet's own values decide, so a new
        // cooking method needs no change here.
        bool cooked = std::any_of(tags.begin(), tags.end(), [&](const std::string& t) {
            return std::find(methods.begin(), methods.end(), t) != methods.end();
        });
        bool drink = std::find(tags.begin(), tags.end(), "饮品") != tags.end();
        // Listing an id as uncooked lifts the need for a cooking tag but demands the drink tag
        // instead, so the exception cannot cover an ordinary dish.
        if (uncooked.count(text(*d.record, "id"))) {
            if (!drink) problems.push_back(label(d) + ": listed as an uncooked drink but not tagged 饮品");
        } else if (!cooked) {
            problems.push_back(label(d) + ": no 烹饪方式 tag");
        }
    }
    EXPECT_TRUE(problems.empty()) << report(problems);
}

TEST(Recipes, CatalogueIsLargeAndVariedEnoughForAWeekOfPlanning) {
    int all = 0, breakfast = 0, dinner = 0, soups = 0, sides = 0;
    std::map<std::string, int> perStage, perTag, perAllergen;
    for (const auto& d : allDishes()) {
        const json& r = *d.record;
        ++all;
        std::string meal = text(r, "meal");
        breakfast += meal == "breakfast";
        // Stages, soups and side dishes are counted for the main meal only, whereas tags and
        // allergens below are counted over both meals. A side dish that is a soup counts in both
        // figures.
        if (meal == "dinner") {
            ++dinner;
            soups += text(r, "type") == "soup";
            sides += flag(r, "isSide");
            for (const auto& s : list(r, "stage")) ++perStage[s];
        }
        for (const auto& t : list(r, "tags")) ++perTag[t];
        for (const auto& a : list(r, "allergy")) ++perAllergen[a];
    }

    // The figures are printed before the checks, so a failing run also shows how far each count is
    // from its minimum.
    std::cout << "[content] dishes " << all << ": breakfast " << breakfast << ", main meal " << dinner
              << " (soups " << soups << ", side dishes " << sides
              << ")\n[content] main-meal dishes per stage:";
    // operator[] creates a zero for a stage no dish has, so it is printed as 0 and then fails its
    // minimum below instead of going unnoticed.
    for (const auto& s : stageKeys()) std::cout << " " << s << "=" << perStage[s];
    for (const auto& facet : tagFacets()) {
        std::cout << "\n[content] " << facet.name << ":";
        for (const auto& v : facet.values) std::cout << " " << v << "=" << perTag[v];
    }
    std::cout << "\n[content] allergens:";
    for (const auto& a : allergenWords()) std::cout << " " << a << "=" << perAllergen[a];
    std::cout << "\n";

    // These are lower bounds, so adding dishes never breaks them. The two meal minimums, 70 and
    // 170, already add up to 240.
    EXPECT_GE(all, 240);
    EXPECT_GE(breakfast, 70);
    EXPECT_GE(dinner, 170);
    EXPECT_GE(soups, 40);
    EXPECT_GE(sides, 25);
    for (const auto& s : stageKeys()) EXPECT_GE(perStage[s], 60) << "main-meal dishes for stage " << s;
    // Adding a value to a tag facet requires at least five dishes that carry it, otherwise this
    // fails.
    for (const auto& facet : tagFacets())
        for (const auto& v : facet.values) EXPECT_GE(perTag[v], 5) << facet.name << " value " << v;
}

}  // namespace
}  // namespace lumora::content
