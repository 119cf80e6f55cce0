/*
 * Loads the service's data folder into one ShippedContent value. Recipe files are found by listing
 * the folder, the others by fixed names. A missing or unparsable file leaves its part empty and
 * adds a line to errors, so one load can report several problems together. shippedContent keeps
 * one loaded copy for the whole process.
 */
#include "content_files.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace lumora::content {

namespace fs = std::filesystem;
using nlohmann::json;

std::optional<std::string> readText(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    // An empty file gives an empty text here, not nullopt, so readJson reports it as invalid JSON
    // rather than as missing.
    text << in.rdbuf();
    return text.str();
}

namespace {
std::optional<json> readJson(const fs::path& path, std::vector<std::string>& errors) {
    auto text = readText(path);
    if (!text) {
        errors.push_back(path.filename().string() + ": missing");
        return std::nullopt;
    }
    // The false argument turns parse exceptions off; bad input comes back as a discarded value,
    // which is tested next.
    json value = json::parse(*text, nullptr, false);
    if (value.is_discarded()) {
        errors.push_back(path.filename().string() + ": not valid JSON");
        return std::nullopt;
    }
    return value;
}
}  // namespace

ShippedContent loadShippedContent(const fs::path& dir) {
    ShippedContent c;
    std::error_code ec;
    std::vector<fs::path> recipePaths;
    // If the folder cannot be opened, ec is set and the loop runs zero times; the message is added
    // after it.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        auto name = entry.path().filename().string();
        if (entry.is_regular_file() && name.rfind("recipes", 0) == 0 && entry.path().extension() == ".json")
            recipePaths.push_back(entry.path());
    }
    if (ec) c.errors.push_back(dir.string() + ": " + ec.message());
    // Directory listing order is unspecified, so this sort is what gives recipeFiles its file-name
    // order.
    std::sort(recipePaths.begin(), recipePaths.end());
    for (const auto& path : recipePaths) {
        if (auto list = readJson(path, c.errors))
            c.recipeFiles.push_back({path.filename().string(), std::move(*list)});
    }
    c.ingredients = readJson(dir / "ingredients.json", c.errors);
    c.nutrients = readJson(dir / "nutrients.json", c.errors);
    c.articles = readJson(dir / "articles.json", c.errors);
    c.notifications = readJson(dir / "notifications.json", c.errors);
    c.features = readJson(dir / "features.json", c.errors);
    c.update = readJson(dir / "update.json", c.errors);
    c.words = readText(dir / "words.txt");
    if (!c.words) c.errors.push_back("words.txt: missing");
    for (const char* page : {"terms", "privacy", "minor-statement", "feedback"}) {
        if (auto html = readText(dir / "site" / (std::string(page) + ".html")))
            c.sitePages[page] = std::move(*html);
        else
            c.errors.push_back(std::string("site/") + page + ".html: missing");
    }
    return c;
}

const ShippedContent& shippedContent() {
    static const ShippedContent content = loadShippedContent(LUMORA_CONTENT_DATA_DIR);
    return content;
}

}  // namespace lumora::content
