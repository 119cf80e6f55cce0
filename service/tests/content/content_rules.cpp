/*
 * Holds the content vocabularies, turns ingredient lines into foods and checks single records.
 * foodNamesOf cuts a line into food names, IngredientCatalogue finds catalogue terms in them, and
 * dishNeeds joins the two to gather a dish's allergens, tags and choking foods. recipeProblems,
 * ingredientProblems and nutrientProblems work separately from that path and return messages,
 * drawing on the same vocabularies. Text positions are byte offsets that must sit on the first
 * byte of a UTF-8 character, while term lengths are compared in code points.
 */
#include "content_rules.h"

#include <algorithm>
#include <cmath>

namespace lumora::content {

const std::vector<std::string>& stageKeys() {
    static const std::vector<std::string> keys = {"3-6", "6-12", "12-15", "15-18"};
    return keys;
}

const std::vector<Facet>& tagFacets() {
    static const std::vector<Facet> facets = {
        {"主材", {"水产", "肉食", "禽蛋", "菌豆", "蔬果", "谷物"}},
        {"功效",
         {"补脑益智", "骨骼发育", "健脾开胃", "清肝明目", "安神助眠", "增强免疫", "清热解暑", "滋补养身"}},
        {"形式", {"汤", "羹", "粥", "主食面点", "点心小吃", "药膳", "饮品"}},
        {"烹饪方式", {"炒", "拌", "烧", "蒸", "煮", "酱", "卤", "炸", "烤", "干锅", "火锅"}},
    };
    return facets;
}

const std::vector<std::string>& allergenWords() {
    static const std::vector<std::string> words = {"虾",   "蟹",   "鱼",   "贝类", "花生", "坚果",
                                                   "牛奶", "鸡蛋", "小麦", "大豆", "芝麻", "芒果"};
    return words;
}

// An unknown facet name yields a shared static empty list, so the returned reference stays valid
// in both cases.
const std::vector<std::string>& facetValues(std::string_view facet) {
    static const std::vector<std::string> none;
    for (const auto& f : tagFacets())
        if (f.name == facet) return f.values;
    return none;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "虾仁" is six bytes, four of
// them continuations, so its length is 2.
size_t utf8Length(std::string_view text) {
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

namespace {
// Derives the length from the lead byte alone. A continuation byte such as 0x80 would give 2, so
// callers must pass the first byte of a character.
size_t utf8CharLength(char lead) {
    auto c = static_cast<unsigned char>(lead);
    return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}
}  // namespace

std::vector<std::string> utf8Chars(std::string_view text) {
    std::vector<std::string> chars;
    // The step is the size of the piece just stored. substr stops at the end of the text, so a
    // cut-off last character still yields at least one byte and the loop ends.
    for (size_t at = 0; at < text.size(); at += chars.back().size())
        chars.emplace_back(text.substr(at, utf8CharLength(text[at])));
    return chars;
}

namespace {

// Strips ASCII blanks only. The ideographic space U+3000 stays, which is why foodNamesOf converts
// it itself.
std::string trim(std::string_view s) {
    const std::string_view blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(blanks);
    return std::string(s.substr(b, e - b + 1));
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: an empty text matches at every position and the loop
// would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Removes "（…）" and "(…)" notes; an unclosed bracket drops the rest.
std::string withoutNotes(std::string text) {
    const std::pair<std::string_view, std::string_view> pairs[] = {{"（", "）"}, {"(", ")"}};
    for (auto [open, close] : pairs) {
        // The next search starts at the same offset because erase has moved the following text
        // there.
        for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
            size_t end = text.find(close, at + open.size());
            // The erased count spans both brackets. In "鸡蛋（打散）" the opening bracket is at byte 6
            // and the closing one at byte 15, three bytes wide, so 15 + 3 - 6 = 12 bytes go.
            text.erase(at, end == std::string::npos ? std::string::npos : end + close.size() - at);
        }
    }
    return text;
}

const std::set<std::string>& allowedTags() {
    static const std::set<std::string> tags = {"p", "h2", "h3", "ul", "li", "strong"};
    return tags;
}

bool isText(const json& v) {
    return v.is_string();
}
bool isNonEmptyText(const json& v) {
    return v.is_string() && !trim(v.get<std::string>()).empty();
}

// An empty array passes with either setting, so callers that need at least one item test for that
// themselves.
bool isTextList(const json& v, bool nonEmptyItems) {
    if (!v.is_array()) return false;
    return std::all_of(v.begin(), v.end(),
                       [&](const json& item) { return nonEmptyItems ? isNonEmptyText(item) : isText(item); });
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::vector<std::string> foodNamesOf(std::string_view line) {
    std::string text = trim(line);
    // Turns the full-width space into a plain one so that the cut below ends the name there too.
    replaceAll(text, "\u3000", " ");
    // find returns npos, the largest size_t, when a blank is absent, so min picks the earlier
    // blank or keeps the whole text. Cutting before notes are removed copes with a blank inside a
    // note: "鸡蛋（打 散）" becomes "鸡蛋（打", and the unclosed bracket then drops the rest.
    text = text.substr(0, std::min(text.find(' '), text.find('\t')));
    text = withoutNotes(std::move(text));
    // After this "/" is the one separator left to split on.
    for (auto sep : {"、", "／", "＋", "+"}) replaceAll(text, sep, "/");
    std::vector<std::string> names;
    size_t start = 0;
    // The last piece sets end to the text size, which puts start past it and ends the loop. Empty
    // pieces, as from a doubled or trailing separator, are dropped below.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string name = trim(std::string_view(text).substr(start, end - start));
        if (!name.empty()) names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

// Builds foods_ first and then the term lists. A list that is not an array gives an empty
// catalogue, and an entry without a text name is skipped; other members of the wrong type fall
// back to defaults, with the name standing in for a missing id.
IngredientCatalogue::IngredientCatalogue(const json& list) {
    if (!list.is_array()) return;
    std::vector<Term> terms;  // in catalogue order, each name before its aliases
    for (const auto& i : list) {
        if (!i.is_object() || !i.contains("name") || !i["name"].is_string()) continue;
        Food food;
        food.id =
            i.value("id", json()).is_string() ? i["id"].get<std::string>() : i["name"].get<std::string>();
        food.name = i["name"].get<std::string>();
        if (i.contains("allergens") && i["allergens"].is_array())
            for (const auto& a : i["allergens"])
                if (a.is_string()) food.allergens.insert(a.get<std::string>());
        if (i.contains("group") && i["group"].is_string()) food.group = i["group"].get<std::string>();
        food.chokingUnder6 = i.value("chokingUnder6", json()).is_boolean() && i["chokingUnder6"].get<bool>();
        std::vector<std::string> names = {food.name};
        if (i.contains("alias") && i["alias"].is_array())
            for (const auto& a : i["alias"])
                if (a.is_string() && !a.get<std::string>().empty()) names.push_back(a.get<std::string>());
        // foods_.size() is the index this food gets when it is pushed below, so the terms must be
        // made before that push. An index also survives the vector growing, which a pointer would
        // not.
        for (auto& n : names)
            if (!n.empty()) terms.push_back(Term{n, foods_.size(), utf8Length(n)});
        food.names = std::move(names);
        foods_.push_back(std::move(food));
    }
    // Longest first lets termAt stop at its first match. The sort must be stable, or terms of
    // equal length would lose their catalogue order and the duplicate check below could keep a
    // different food.
    std::stable_sort(terms.begin(), terms.end(),
                     [](const Term& a, const Term& b) { return a.length > b.length; });
    for (auto& term : terms) {
        // Terms are grouped by their first character, and appending in sorted order keeps each
        // group longest first. The text is never empty here, because empty names were left out
        // above.
        auto& bucket = byFirstChar_[term.text.substr(0, utf8CharLength(term.text[0]))];
        // Only the first food with a given text is ever linked.
        bool seen =
            std::any_of(bucket.begin(), bucket.end(), [&](const Term& t) { return t.text == term.text; });
        if (!seen) bucket.push_back(std::move(term));
    }
}

// `at` must lie inside the text. The group is found by the character at `at`, then its terms are
// tried in order; skipping those of `except` lets a shorter term of another food match. `except`
// is compared by address, so it must point into this catalogue's foods and not to a copy.
const IngredientCatalogue::Term* IngredientCatalogue::termAt(std::string_view text, size_t at,
                                                             const Food* except) const {
    auto bucket = byFirstChar_.find(std::string(text.substr(at, utf8CharLength(text[at]))));
    if (bucket == byFirstChar_.end()) return nullptr;
    for (const auto& t : bucket->second)
        if (text.compare(at, t.text.size(), t.text) == 0 && &foods_[t.food] != except) return &t;
    return nullptr;
}

// A match moves past the whole term, so terms do not overlap, and a food named twice is listed
// twice. With 鹌鹑蛋 as `except`, its own name can still yield the food that has the term 蛋. The
// pointers refer to foods_ and are valid only while the catalogue lives.
std::vector<const Food*> IngredientCatalogue::foodsIn(std::string_view text, const Food* except) const {
    std::vector<const Food*> found;
    for (size_t at = 0; at < text.size();) {
        if (const Term* t = termAt(text, at, except)) {
            found.push_back(&foods_[t->food]);
            at += t->text.size();
        } else {
            at += utf8CharLength(text[at]);
        }
    }
    return found;
}

// Sums the code points of the matched terms. "鲜虾仁" with the term 虾仁 covers 2 of 3, and 2 * 2 >= 3
// holds; "咸鸭蛋黄" with just 蛋 covers 1 of 4 and fails.
bool IngredientCatalogue::resolves(std::string_view foodName) const {
    size_t covered = 0;
    for (size_t at = 0; at < foodName.size();) {
        if (const Term* t = termAt(foodName, at, nullptr)) {
            covered += t->length;
            at += t->text.size();
        } else {
            at += utf8CharLength(foodName[at]);
        }
    }
    // The first test rejects an empty name, for which 0 >= 0 would otherwise pass.
    return covered > 0 && 2 * covered >= utf8Length(foodName);
}

// Replaced text goes straight to the output and is not searched again, so a main name that
// contains another term stays as written.
std::string IngredientCatalogue::canonical(std::string_view text) const {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        if (const Term* t = termAt(text, at, nullptr)) {
            out += foods_[t->food].name;
            at += t->text.size();
        } else {
            size_t n = utf8CharLength(text[at]);
            out += text.substr(at, n);
            at += n;
        }
    }
    return out;
}

// Reads only the `ingredients` member; a recipe without that list gives empty needs, and items
// that are not text are skipped. Foods are merged into sets, so one used on several lines counts
// once, while unresolved names keep their order and repeats.
DishNeeds dishNeeds(const json& recipe, const IngredientCatalogue& catalogue) {
    static const std::set<std::string> aquatic = {"鱼", "虾", "蟹", "贝类"};
    DishNeeds needs;
    if (!recipe.is_object() || !recipe.contains("ingredients") || !recipe["ingredients"].is_array())
        return needs;
    for (const auto& line : recipe["ingredients"]) {
        if (!line.is_string()) continue;
        for (const auto& name : foodNamesOf(line.get<std::string>())) {
            if (!catalogue.resolves(name)) needs.unresolved.push_back(name);
            for (const Food* food : catalogue.foodsIn(name)) {
                needs.allergens.insert(food->allergens.begin(), food->allergens.end());
                if (!food->group.empty()) needs.mainTags.insert(food->group);
                if (food->chokingUnder6) needs.chokingFoods.insert(food->name);
            }
        }
    }
    // These tags come from the collected allergens, after all lines are read, so a food with an
    // empty group still brings them: an oyster sauce that lists 贝类 adds 水产.
    if (needs.allergens.count("鸡蛋")) needs.mainTags.insert("禽蛋");
    if (std::any_of(aquatic.begin(), aquatic.end(), [&](const auto& a) { return needs.allergens.count(a); }))
        needs.mainTags.insert("水产");
    return needs;
}

// For 139 kcal with 13.1 protein, 8.6 fat and 2.4 carbohydrate the sum is 52.4 + 77.4 + 9.6 =
// 139.4, well inside the margin of 34.75. The fixed 25 applies up to 100 kcal, the quarter above
// that.
bool energyPlausible(double kcal, double protein, double fat, double carbohydrate) {
    double atwater = 4 * protein + 9 * fat + 4 * carbohydrate;
    return std::fabs(kcal - atwater) <= std::max(25.0, 0.25 * kcal);
}

// Keeps a stack of open tags and returns at the first problem, so the text names one fault even
// when there are several.
std::string disallowedMarkup(std::string_view html) {
    std::vector<std::string> open;
    for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        size_t end = html.find('>', at);
        if (end == std::string_view::npos) return "unclosed tag at byte " + std::to_string(at);
        std::string_view tag = html.substr(at + 1, end - at - 1);
        bool closing = !tag.empty() && tag.front() == '/';
        if (closing) tag.remove_prefix(1);
        std::string name(tag);
        // The whole text between the brackets must equal an allowed name. That is how attributes,
        // capital letters, self-closing forms and comments are turned down without separate
        // checks.
        if (!allowedTags().count(name)) return "<" + std::string(html.substr(at + 1, end - at - 1)) + ">";
        if (!closing) {
            // A closing tag must match the innermost open one, so "<p><strong></p>" is reported at
            // "</p>".
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            return "</" + name + "> closes nothing";
        } else {
            open.pop_back();
        }
    }
    if (!open.empty()) return "<" + open.back() + "> is never closed";
    // By now each '<' has been paired with its own '>', so unequal counts mean an extra '>' in the
    // text.
    if (std::count(html.begin(), html.end(), '<') != std::count(html.begin(), html.end(), '>'))
        return "stray '>'";
    return {};
}

// Splits at anything between '<' and '>' without checking tag names. Runs of blanks between tags
// are dropped, and text after a '<' that has no '>' is left out.
std::vector<std::string> textRuns(std::string_view html) {
    std::vector<std::string> runs;
    size_t pos = 0;
    while (pos < html.size()) {
        size_t open = html.find('<', pos);
        std::string run =
            trim(html.substr(pos, open == std::string_view::npos ? std::string_view::npos : open - pos));
        if (!run.empty()) runs.push_back(std::move(run));
        if (open == std::string_view::npos) break;
        size_t close = html.find('>', open);
        if (close == std::string_view::npos) break;
        pos = close + 1;
    }
    return runs;
}

std::vector<std::string> recipeProblems(const json& r) {
    std::vector<std::string> out;
    if (!r.is_object()) return {"not an object"};
    // Records a failure and carries on, so one call lists several faults. Later steps therefore
    // cannot assume that an earlier field passed and test types again.
    auto need = [&](const char* field, bool ok, const char* what) {
        if (!ok) out.push_back(std::string(field) + " must be " + what);
    };
    auto has = [&](const char* field) { return r.contains(field); };
    // has() must come first in these conditions: reading an absent key from a const json object
    // with [] is undefined.
    need("id", has("id") && isNonEmptyText(r["id"]), "a non-empty text");
    need("name", has("name") && isNonEmptyText(r["name"]), "a non-empty text");
    need("meal", has("meal") && r["meal"].is_string() && (r["meal"] == "breakfast" || r["meal"] == "dinner"),
         "\"breakfast\" or \"dinner\"");
    need("isSide", has("isSide") && r["isSide"].is_boolean(), "a boolean");
    need("partner", has("partner") && r["partner"].is_string(), "a text");
    need("type", has("type") && r["type"].is_string() && (r["type"] == "" || r["type"] == "soup"),
         "\"\" or \"soup\"");
    need("tags", has("tags") && isTextList(r["tags"], true), "a list of non-empty texts");
    need("allergy", has("allergy") && isTextList(r["allergy"], true), "a list of allergen words");
    need("ingredients", has("ingredients") && isTextList(r["ingredients"], true) && !r["ingredients"].empty(),
         "a non-empty list of lines");
    need("steps", has("steps") && isTextList(r["steps"], true) && !r["steps"].empty(),
         "a non-empty list of steps");
    for (auto field : {"tips", "timeTag", "image"}) need(field, has(field) && r[field].is_string(), "a text");

    bool dinner = r.value("meal", json()).is_string() && r["meal"] == "dinner";
    // A stage list is optional outside dinner but is checked whenever present. isTextList runs
    // first, so get<std::string>() meets only texts. An empty list passes this check and is caught
    // by the dinner rule below.
    if (has("stage")) {
        bool ok = isTextList(r["stage"], true) &&
                  std::all_of(r["stage"].begin(), r["stage"].end(),
                              [](const json& s) { return contains(stageKeys(), s.get<std::string>()); });
        need("stage", ok, "a list of stage keys");
    }
    if (dinner)
        need("stage", has("stage") && r["stage"].is_array() && !r["stage"].empty(),
             "set for a main-meal dish");

    if (has("allergy") && r["allergy"].is_array()) {
        for (const auto& a : r["allergy"])
            if (a.is_string() && !contains(allergenWords(), a.get<std::string>()))
                out.push_back("allergy word \"" + a.get<std::string>() + "\" is not an allergen word");
    }
    if (has("tags") && r["tags"].is_array()) {
        // Collecting into a set reports a repeated unknown tag once and makes the facet lookups
        // below simple.
        std::set<std::string> tags;
        for (const auto& t : r["tags"])
            if (t.is_string()) tags.insert(t.get<std::string>());
        for (const auto& t : tags) {
            bool known = std::any_of(tagFacets().begin(), tagFacets().end(),
                                     [&](const Facet& f) { return contains(f.values, t); });
            // The filters offer only the vocabulary, so any other word hides the dish from its facet.
            if (!known) out.push_back("tag \"" + t + "\" is not in the tag vocabulary");
        }
        // At least one tag from each of these two facets is required: 禽蛋 with 炒 satisfies 主材 but
        // gives "no 功效 tag".
        for (const char* facet : {"主材", "功效"}) {
            const auto& values = facetValues(facet);
            bool any = std::any_of(values.begin(), values.end(),
                                   [&](const std::string& v) { return tags.count(v); });
            if (!any) out.push_back(std::string("no ") + facet + " tag");
        }
        if (r.value("type", json()) == "soup" && !tags.count("汤") && !tags.count("羹"))
            out.push_back("a soup without the form tag 汤 or 羹");
    }
    return out;
}

std::vector<std::string> ingredientProblems(const json& i) {
    std::vector<std::string> out;
    if (!i.is_object()) return {"not an object"};
    for (auto field : {"id", "name", "suitable", "unsuitable", "nutrition", "select", "store"})
        if (!i.contains(field) || !isNonEmptyText(i[field]))
            out.push_back(std::string(field) + " must be a non-empty text");
    if (!i.contains("alias") || !isTextList(i["alias"], true))
        out.push_back("alias must be a list of non-empty texts");
    if (!i.contains("allergens") || !isTextList(i["allergens"], true)) {
        out.push_back("allergens must be a list of allergen words (empty when there are none)");
    } else {
        // The list has passed isTextList, so each item can be read as text. insert returns false
        // for a word already seen, which reveals a repeat.
        std::set<std::string> seen;
        for (const auto& a : i["allergens"]) {
            std::string word = a.get<std::string>();
            if (!contains(allergenWords(), word)) out.push_back("\"" + word + "\" is not an allergen word");
            if (!seen.insert(word).second) out.push_back("allergen " + word + " repeats");
        }
    }
    // The type test comes before get<std::string>(), which would throw on a number. The empty text
    // is accepted separately because it is not a 主材 value.
    if (!i.contains("group") || !i["group"].is_string() ||
        !(i["group"] == "" || contains(facetValues("主材"), i["group"].get<std::string>())))
        out.push_back("group must be a 主材 value or \"\"");
    if (i.contains("chokingUnder6") && !i["chokingUnder6"].is_boolean())
        out.push_back("chokingUnder6 must be a boolean");
    return out;
}

std::vector<std::string> nutrientProblems(const std::string& food, const json& e) {
    std::vector<std::string> out;
    if (trim(food).empty()) out.push_back("empty food name");
    if (!e.is_object()) return {food + ": not an object"};
    if (!e.contains("src") || !isNonEmptyText(e["src"])) out.push_back(food + ": src must name the source");
    // Counts the numeric values among the four fields below. Minerals are not counted, so an entry
    // with calcium alone still reports "no figures".
    int figures = 0;
    for (auto field : {"kcal", "p", "f", "c"}) {
        if (!e.contains(field)) continue;
        if (!e[field].is_number()) {
            out.push_back(food + ": " + field + " must be a number");
            continue;
        }
        ++figures;
        double v = e[field].get<double>();
        // A value with one decimal becomes whole when multiplied by ten; the small tolerance
        // absorbs binary rounding. 13.1 gives about 131 and passes, 1.25 gives 12.5 and fails.
        double tenths = v * 10;
        if (std::fabs(tenths - std::round(tenths)) > 1e-6)
            out.push_back(food + ": " + field + " has more than one decimal");
        // The limits are inclusive. The 900 for kcal matches what energyPlausible computes for 100
        // of fat alone.
        double limit = std::string(field) == "kcal" ? 900 : 100;
        if (v < 0 || v > limit) out.push_back(food + ": " + field + " out of range");
    }
    if (figures == 0) out.push_back(food + ": no figures");
    // Minerals in mg per 100 g: calcium is tabled in whole milligrams, iron to one decimal. The richest
    // foods of the tables stay well inside these bounds (虾皮 991 mg calcium, dried 木耳 97.4 mg iron).
    struct Mineral {
        const char* field;
        int decimals;
        double limit;
    };
    for (const Mineral& m : {Mineral{"ca", 0, 3000}, Mineral{"fe", 1, 200}}) {
        if (!e.contains(m.field)) continue;
        if (!e[m.field].is_number()) {
            out.push_back(food + ": " + m.field + " must be a number");
            continue;
        }
        double v = e[m.field].get<double>();
        double scaled = v * (m.decimals == 0 ? 1 : 10);
        if (std::fabs(scaled - std::round(scaled)) > 1e-6)
            out.push_back(food + ": " + m.field +
                          (m.decimals == 0 ? " must be whole milligrams" : " has more than one decimal"));
        if (v < 0 || v > m.limit) out.push_back(food + ": " + m.field + " out of range");
    }
    // Four figures mean all these fields exist and are numbers, so the reads are valid. Requiring
    // an empty list keeps one bad figure, or a bad mineral, from also being reported as an energy
    // mismatch.
    if (figures == 4 && out.empty() &&
        !energyPlausible(e["kcal"].get<double>(), e["p"].get<double>(), e["f"].get<double>(),
                         e["c"].get<double>()))
        out.push_back(food + ": energy does not agree with protein, fat and carbohydrate");
    return out;
}

}  // namespace lumora::content
