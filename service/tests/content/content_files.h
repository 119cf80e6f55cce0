// Reads the shipped content of the service's data folder.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lumora::content {

struct RecipeFile {
    std::string name;  // file name, e.g. "recipes-dinner.json"
    nlohmann::json list;
};

struct ShippedContent {
    std::vector<RecipeFile> recipeFiles;  // in file-name order, as the service concatenates them
    std::optional<nlohmann::json> ingredients, nutrients, articles, notifications, features, update;
    std::optional<std::string> words;
    std::map<std::string, std::string> sitePages;  // "terms" → HTML
    std::vector<std::string> errors;               // files that are missing or do not parse
};

std::optional<std::string> readText(const std::filesystem::path& path);
ShippedContent loadShippedContent(const std::filesystem::path& dataDir);
// The folder the validator checks, fixed when it is built.
const ShippedContent& shippedContent();

}  // namespace lumora::content
