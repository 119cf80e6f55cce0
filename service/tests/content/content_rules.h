// Rules that the shipped catalogue content must follow: the planner's vocabulary, how ingredient lines
// are read and what the foods in them bring into a dish, and the shape of every record the service hands out.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::content {

using nlohmann::json;

struct Facet {
    std::string name;
    std::vector<std::string> values;
};

const std::vector<std::string>& stageKeys();
const std::vector<Facet>& tagFacets();
const std::vector<std::string>& facetValues(std::string_view facet);
// The allergen words a recipe's `allergy` list may use.
const std::vector<std::string>& allergenWords();

// Number of code points of UTF-8 text.
size_t utf8Length(std::string_view text);
// The characters of UTF-8 text, one string each.
std::vector<std::string> utf8Chars(std::string_view text);

// The food names of one ingredient line "番茄 2个": the text before the first blank, without notes in
// brackets, split where one line names several foods ("葱、姜 适量").
std::vector<std::string> foodNamesOf(std::string_view line);

// A food of the ingredient catalogue with what it brings into a dish.
struct Food {
    std::string id, name;
    std::vector<std::string> names;  // the name, then the aliases
    std::set<std::string> allergens;
    std::string group;  // the 主材 value of the food, or "" for seasonings, spices and accents
    bool chokingUnder6 = false;
};

// The ingredient catalogue read the way the dish detail reads ingredient lines: every name and alias is a
// term, and text is cut from the left with the longest term winning at each position (equal lengths keep
// the catalogue order, a name before its aliases).
class IngredientCatalogue {
  public:
    explicit IngredientCatalogue(const json& list);
    const std::vector<Food>& foods() const { return foods_; }
    // The foods named in `text`, left to right; the terms of `except` are passed over, so a food's own names
    // show what other foods they contain.
    std::vector<const Food*> foodsIn(std::string_view text, const Food* except = nullptr) const;
    // A food name resolves when its terms cover at least half of it ("鲜虾仁" → "虾仁"), so a line never
    // gets its allergens from a stray short word.
    bool resolves(std::string_view foodName) const;
    // `text` with every term written as its food's main name ("凉拌黑木耳" → "凉拌木耳").
    std::string canonical(std::string_view text) const;

  private:
    struct Term {
        std::string text;
        size_t food;
        size_t length;  // code points
    };
    // The term that starts at byte `at`, or nullptr.
    const Term* termAt(std::string_view text, size_t at, const Food* except) const;
    std::vector<Food> foods_;
    std::map<std::string, std::vector<Term>> byFirstChar_;  // longest first within each list
};

// What the ingredient lines of one dish call for.
struct DishNeeds {
    std::set<std::string> allergens;
    // Each food's group, plus 禽蛋 for an egg and 水产 for fish, shrimp, crab and shellfish: a family that
    // leaves out eggs or aquatic foods must not meet them as a binder, a coating or a dried seasoning.
    std::set<std::string> mainTags;
    std::set<std::string> chokingFoods;
    std::vector<std::string> unresolved;  // food names no catalogue food accounts for
};
DishNeeds dishNeeds(const json& recipe, const IngredientCatalogue& catalogue);

// Energy agrees with the Atwater factors within max(25 kcal, 25 %): the tables count dietary fibre inside
// carbohydrate (fibre yields far less than 4 kcal/g) and round each figure, so fibre-rich and low-energy
// foods drift a little; a transcription slip (kJ in the kcal column, a dropped digit) lands far outside.
bool energyPlausible(double kcal, double protein, double fat, double carbohydrate);

// Markup outside the plain set (p, h2, h3, ul, li, strong, without attributes); empty when the body is clean.
std::string disallowedMarkup(std::string_view html);
// The trimmed texts between tags, in order.
std::vector<std::string> textRuns(std::string_view html);

// Problems of one record; empty when it is well-formed.
std::vector<std::string> recipeProblems(const json& recipe);
std::vector<std::string> ingredientProblems(const json& ingredient);
std::vector<std::string> nutrientProblems(const std::string& food, const json& entry);

}  // namespace lumora::content
