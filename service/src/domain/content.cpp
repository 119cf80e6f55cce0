/*
 * Builds the service's content from a data folder and fills the operator's details into its pages.
 * loadContent reads every file through readFile, passes JSON through shape checks, and gives up at
 * the first unusable file with a message in `error`, so a caller gets complete content or none.
 * Recipes are required, while the other files may be absent. fillOperator works on content already
 * loaded, changing site pages and article bodies in place.
 */
#include "domain/content.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <vector>

namespace lumora::domain {

namespace fs = std::filesystem;
using nlohmann::json;

// Answers nullopt for a missing path, a folder or a file that cannot be opened. An empty file
// answers an empty string, so callers can tell it from an absent one. The error code overload
// keeps the file check from throwing.
std::optional<std::string> readFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {
// Parses an optional JSON file; nullopt with `error` set when present but unusable.
std::optional<json> readJson(const fs::path& path, bool required, json fallback, bool wantArray,
                             std::string& error) {
    auto text = readFile(path.string());
    if (!text) {
        if (required) error = path.string() + ": missing";
        // An absent optional file is no error: the fallback is returned and `error` stays
        // untouched. A file that is present but empty goes on to the parser and is refused as
        // invalid JSON.
        return required ? std::nullopt : std::optional<json>(std::move(fallback));
    }
    json value = json::parse(*text, nullptr, false);
    if (value.is_discarded()) {
        error = path.string() + ": not valid JSON";
        return std::nullopt;
    }
    if (wantArray ? !value.is_array() : !value.is_object()) {
        error = path.string() + (wantArray ? ": must hold a JSON array" : ": must hold a JSON object");
        return std::nullopt;
    }
    return value;
}

// Expects an array, as readJson ensures with `wantArray`. An empty list passes; the index in the
// message counts from 0.
bool allObjects(const json& list, const fs::path& path, std::string& error) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_object()) {
            error = path.string() + ": element " + std::to_string(i) + " is not an object";
            return false;
        }
    }
    return true;
}

// Checks presence and type only, so an empty text passes. contains() must come before the []
// access, because reading a missing key of a const json object is undefined.
bool stringMembers(const json& list, const std::vector<const char*>& names, const fs::path& path,
                   std::string& error) {
    for (size_t i = 0; i < list.size(); ++i)
        for (auto n : names)
            if (!list[i].contains(n) || !list[i][n].is_string()) {
                error =
                    path.string() + ": element " + std::to_string(i) + " needs a text member \"" + n + "\"";
                return false;
            }
    return true;
}
}  // namespace

// Elements must be objects, since value() throws on other types. A recipe with another meal or
// none counts only in `all`: meals breakfast, lunch and dinner give all 3, breakfast 1, dinner 1.
json recipeStats(const json& recipes) {
    int64_t all = 0, breakfast = 0, dinner = 0;
    for (auto& r : recipes) {
        ++all;
        auto meal = r.value("meal", std::string());
        if (meal == "breakfast") ++breakfast;
        if (meal == "dinner") ++dinner;
    }
    return json{{"total", {{"all", all}, {"breakfast", breakfast}, {"dinner", dinner}}}};
}

// Works in a single pass over the input, so the & of an entity it has just written is not escaped
// again: a<b & c becomes a&lt;b &amp; c. Other bytes are copied as they are, which keeps UTF-8
// characters whole. Both quote marks are covered, so the result also fits inside a quoted
// attribute.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

void fillOperator(Content& c, const std::string& name, const std::string& contact) {
    // Names and contacts are escaped here because they are put straight into HTML; an empty one
    // shows a visible notice instead of a blank.
    const std::pair<std::string, std::string> fields[] = {
        {"{{operator_name}}", name.empty() ? "（运营者名称未设置）" : htmlEscape(name)},
        {"{{operator_contact}}", contact.empty() ? "（联系方式未设置）" : htmlEscape(contact)}};
    auto fill = [&](std::string& html) {
        for (const auto& [mark, value] : fields)
            for (size_t at = html.find(mark); at != std::string::npos;
                 at = html.find(mark, at + value.size()))
                html.replace(at, mark.size(), value);
    };
    for (auto& [page, html] : c.sitePages) fill(html);
    for (auto& article : c.articles)
        if (article.contains("bodyHtml") && article["bodyHtml"].is_string()) {
            std::string body = article["bodyHtml"].get<std::string>();
            fill(body);
            article["bodyHtml"] = std::move(body);
        }
}

std::optional<Content> loadContent(const std::string& dataDir, std::string& error) {
    Content c;
    fs::path dir(dataDir);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = "data folder " + dataDir + " does not exist";
        return std::nullopt;
    }

    std::vector<fs::path> recipeFiles;
    for (auto& entry : fs::directory_iterator(dir, ec)) {
        auto name = entry.path().filename().string();
        // Matches any regular file whose name starts with "recipes" and ends in .json, so
        // recipes.json and recipes-2.json both count.
        if (entry.is_regular_file() && name.rfind("recipes", 0) == 0 && entry.path().extension() == ".json")
            recipeFiles.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting fixes the order of the recipes and decides which
    // file wins when an id repeats.
    std::sort(recipeFiles.begin(), recipeFiles.end());
    if (recipeFiles.empty()) {
        error = "data folder " + dataDir + " holds no recipes*.json file";
        return std::nullopt;
    }
    std::set<std::string> seen;
    for (auto& file : recipeFiles) {
        // Read as required, so a listed file that can no longer be read fails the load instead of
        // passing as an empty list.
        auto list = readJson(file, true, json::array(), true, error);
        if (!list || !allObjects(*list, file, error)) return std::nullopt;
        for (auto& r : *list) {
            // The type check comes first because value() below throws when an id is present but
            // not text.
            if (r.contains("id") && !r["id"].is_string()) {
                error = file.string() + ": recipe ids must be text (" + r["id"].dump() + ")";
                return std::nullopt;
            }
            std::string id = r.value("id", std::string());
            // The first recipe with an id is kept, and later ones are skipped with a warning,
            // across files as well as within one. Recipes with no id or an empty one are all kept.
            if (!id.empty() && !seen.insert(id).second) {
                std::cerr << "warning: " << file.string() << ": repeated recipe id " << id << " skipped\n";
                continue;
            }
            c.recipes.push_back(std::move(r));
        }
    }
    // Counted after the loop, so skipped repeats are not included.
    c.stats = recipeStats(c.recipes);

    auto nutrients = readJson(dir / "nutrients.json", false, json::object(), false, error);
    if (!nutrients) return std::nullopt;
    c.nutrients = std::move(*nutrients);

    struct ListFile {
        const char* name;
        json* target;
        std::vector<const char*> required;
    };
    // Each entry pairs a file with the member of `c` it fills and the text members that every
    // element must have.
    const std::vector<ListFile> lists = {{"ingredients.json", &c.ingredients, {"name"}},
                                         {"articles.json", &c.articles, {"slug", "title", "bodyHtml"}},
                                         {"notifications.json", &c.notifications, {"title", "content"}},
                                         {"features.json", &c.features, {"id"}}};
    for (const auto& [name, target, required] : lists) {
        auto path = dir / name;
        auto list = readJson(path, false, json::array(), true, error);
        // The order matters: the list is dereferenced only once it is known to exist, and members
        // are looked up only once every element is known to be an object.
        if (!list || !allObjects(*list, path, error) || !stringMembers(*list, required, path, error))
            return std::nullopt;
        *target = std::move(*list);
    }

    // Without words.txt the checker stays as Content constructs it.
    if (auto words = readFile((dir / "words.txt").string())) c.words = TextChecker(*words);
    for (auto page : {"terms", "privacy", "minor-statement", "feedback"}) {
        // A page without a file gets no entry in sitePages, rather than an empty one.
        if (auto html = readFile((dir / "site" / (std::string(page) + ".html")).string()))
            c.sitePages[page] = std::move(*html);
    }
    return c;
}

}  // namespace lumora::domain
