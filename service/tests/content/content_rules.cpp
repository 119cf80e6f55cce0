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

size_t utf8Length(std::string_view text) {
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

namespace {

std::string trim(std::string_view s) {
    const std::string_view blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(blanks);
    return std::string(s.substr(b, e - b + 1));
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Removes "（…）" and "(…)" notes; an unclosed bracket drops the rest.
std::string withoutNotes(std::string text) {
    const std::pair<std::string_view, std::string_view> pairs[] = {{"（", "）"}, {"(", ")"}};
    for (auto [open, close] : pairs) {
        for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
            size_t end = text.find(close, at + open.size());
            text.erase(at, end == std::string::npos ? std::string::npos : end + close.size() - at);
        }
    }
    return text;
}

struct AllergenRule {
    std::string allergen;
    std::vector<std::string> triggers;
    // Words that contain a trigger but are not the allergen ("蟹味菇" is a mushroom).
    std::vector<std::string> notThis;
};

const std::vector<AllergenRule>& allergenRules() {
    static const std::vector<AllergenRule> rules = {
        {"虾", {"虾", "海米", "开洋"}, {}},
        {"蟹", {"蟹"}, {"蟹味菇"}},
        {"鱼", {"鱼"}, {"鱿鱼", "墨鱼", "章鱼", "鲍鱼", "甲鱼", "鱼香", "蒸鱼豉油", "鱼腥草"}},
        {"贝类",
         {"扇贝", "干贝", "瑶柱", "带子", "蛤蜊", "花蛤", "花甲", "文蛤", "蛏子", "蚬", "生蚝", "蚝肉",
          "牡蛎", "海蛎", "青口", "贻贝", "淡菜", "鲍鱼"},
         {}},
        {"花生", {"花生"}, {}},
        {"坚果",
         {"核桃", "杏仁", "腰果", "松子", "松仁", "榛子", "开心果", "巴旦木", "碧根果", "夏威夷果"},
         {}},
        {"牛奶",
         {"牛奶", "奶酪", "黄油", "酸奶", "奶粉", "芝士", "奶油", "炼乳", "鲜奶", "纯奶", "牛乳", "乳酪",
          "奶皮"},
         {"奶油生菜"}},
        // Every egg counts: 皮蛋, 咸鸭蛋 and 鹌鹑蛋 matter to an egg-allergic child as much as 鸡蛋.
        {"鸡蛋", {"蛋"}, {}},
        {"小麦",
         {"面粉",   "面条",   "挂面",   "馒头",   "饺子皮", "馄饨皮",   "云吞皮", "烧卖皮", "烧麦皮",
          "春卷皮", "包子皮", "面包",   "吐司",   "意面",   "意大利面", "通心粉", "小麦",   "全麦",
          "面筋",   "龙须面", "手擀面", "切面",   "拉面",   "乌冬",     "面片",   "花卷",   "油条",
          "烤麸",   "饼干",   "蛋挞皮", "白吉馍", "烧饼",   "手抓饼"},
         {}},
        {"大豆",
         {"豆腐", "豆浆", "黄豆", "腐竹", "豆皮", "千张", "百叶", "豆干", "香干", "毛豆", "素鸡", "腐乳",
          "黑豆", "豆豉", "纳豆", "味噌"},
         {"杏仁豆腐", "牛百叶"}},
        {"芝麻", {"芝麻", "香油", "麻油", "麻酱"}, {"芝麻菜"}},
        {"芒果", {"芒果"}, {}},
    };
    return rules;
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
    replaceAll(text, "\u3000", " ");
    text = text.substr(0, std::min(text.find(' '), text.find('\t')));
    text = withoutNotes(std::move(text));
    for (auto sep : {"、", "／", "＋", "+"}) replaceAll(text, sep, "/");
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string name = trim(std::string_view(text).substr(start, end - start));
        if (!name.empty()) names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

void IngredientTerms::add(const std::string& term) {
    if (!trim(term).empty()) exact_.insert(term);
}

bool IngredientTerms::resolves(const std::string& food) const {
    if (exact_.count(food)) return true;
    const size_t length = utf8Length(food);
    return std::any_of(exact_.begin(), exact_.end(), [&](const std::string& term) {
        return 2 * utf8Length(term) >= length && food.find(term) != std::string::npos;
    });
}

std::set<std::string> allergensIn(std::string_view line) {
    std::set<std::string> found;
    for (const auto& rule : allergenRules()) {
        std::string text(line);
        // A placeholder keeps the words on either side of an excluded word apart.
        for (const auto& word : rule.notThis) replaceAll(text, word, "|");
        for (const auto& trigger : rule.triggers) {
            if (text.find(trigger) != std::string::npos) {
                found.insert(rule.allergen);
                break;
            }
        }
    }
    return found;
}

bool energyPlausible(double kcal, double protein, double fat, double carbohydrate) {
    double atwater = 4 * protein + 9 * fat + 4 * carbohydrate;
    return std::fabs(kcal - atwater) <= std::max(25.0, 0.25 * kcal);
}

std::string disallowedMarkup(std::string_view html) {
    std::vector<std::string> open;
    for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        size_t end = html.find('>', at);
        if (end == std::string_view::npos) return "unclosed tag at byte " + std::to_string(at);
        std::string_view tag = html.substr(at + 1, end - at - 1);
        bool closing = !tag.empty() && tag.front() == '/';
        if (closing) tag.remove_prefix(1);
        std::string name(tag);
        if (!allowedTags().count(name)) return "<" + std::string(html.substr(at + 1, end - at - 1)) + ">";
        if (!closing) {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            return "</" + name + "> closes nothing";
        } else {
            open.pop_back();
        }
    }
    if (!open.empty()) return "<" + open.back() + "> is never closed";
    if (std::count(html.begin(), html.end(), '<') != std::count(html.begin(), html.end(), '>'))
        return "stray '>'";
    return {};
}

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
    auto need = [&](const char* field, bool ok, const char* what) {
        if (!ok) out.push_back(std::string(field) + " must be " + what);
    };
    auto has = [&](const char* field) { return r.contains(field); };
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
        std::set<std::string> tags;
        for (const auto& t : r["tags"])
            if (t.is_string()) tags.insert(t.get<std::string>());
        for (const char* facet : {"主材", "功效"}) {
            const auto& values = std::find_if(tagFacets().begin(), tagFacets().end(), [&](const Facet& f) {
                                     return f.name == facet;
                                 })->values;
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
    return out;
}

std::vector<std::string> nutrientProblems(const std::string& food, const json& e) {
    std::vector<std::string> out;
    if (trim(food).empty()) out.push_back("empty food name");
    if (!e.is_object()) return {food + ": not an object"};
    if (!e.contains("src") || !isNonEmptyText(e["src"])) out.push_back(food + ": src must name the source");
    int figures = 0;
    for (auto field : {"kcal", "p", "f", "c"}) {
        if (!e.contains(field)) continue;
        if (!e[field].is_number()) {
            out.push_back(food + ": " + field + " must be a number");
            continue;
        }
        ++figures;
        double v = e[field].get<double>();
        double tenths = v * 10;
        if (std::fabs(tenths - std::round(tenths)) > 1e-6)
            out.push_back(food + ": " + field + " has more than one decimal");
        double limit = std::string(field) == "kcal" ? 900 : 100;
        if (v < 0 || v > limit) out.push_back(food + ": " + field + " out of range");
    }
    if (figures == 0) out.push_back(food + ": no figures");
    if (figures == 4 && out.empty() &&
        !energyPlausible(e["kcal"].get<double>(), e["p"].get<double>(), e["f"].get<double>(),
                         e["c"].get<double>()))
        out.push_back(food + ": energy does not agree with protein, fat and carbohydrate");
    return out;
}

}  // namespace lumora::content
