// Rules that the shipped catalogue content must follow: the planner's vocabulary, how ingredient lines
// are read, which words in them mean an allergen, and the shape of every record the service hands out.
#pragma once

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
// The allergen words a recipe's `allergy` list may use.
const std::vector<std::string>& allergenWords();

// Number of code points of UTF-8 text.
size_t utf8Length(std::string_view text);

// The food names of one ingredient line "番茄 2个": the text before the first blank, without notes in
// brackets, split where one line names several foods ("葱、姜 适量").
std::vector<std::string> foodNamesOf(std::string_view line);

// Names and aliases of the ingredient catalogue, for deciding whether a recipe's food has a detail page.
class IngredientTerms {
  public:
    void add(const std::string& term);
    // A food resolves when it is a catalogue term, or contains one that makes up at least half of it
    // ("鲜虾仁" → "虾仁"), which is also what the dish detail links.
    bool resolves(const std::string& food) const;

  private:
    std::set<std::string> exact_;
};

// Allergen words that an ingredient line calls for ("虾皮 5克" → {"虾"}).
std::set<std::string> allergensIn(std::string_view line);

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
