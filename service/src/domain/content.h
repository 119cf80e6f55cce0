#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/text_check.h"

namespace lumora::domain {

// Everything read from the data folder at start; immutable afterwards.
struct Content {
    nlohmann::json recipes = nlohmann::json::array();
    nlohmann::json stats;  // {total: {all, breakfast, dinner}}
    nlohmann::json nutrients = nlohmann::json::object();
    nlohmann::json ingredients = nlohmann::json::array();
    nlohmann::json articles = nlohmann::json::array();
    nlohmann::json notifications = nlohmann::json::array();
    nlohmann::json features = nlohmann::json::array();
    std::map<std::string, std::string> sitePages;  // "terms", "privacy", "minor-statement", "feedback" → HTML
    TextChecker words;
};

// Reads the data folder. A missing or broken recipe file, or any optional file that is present but broken,
// fails with a message naming the file; a missing optional file means an empty list.
std::optional<Content> loadContent(const std::string& dataDir, std::string& error);

// Writes who runs the service into the policy pages and articles where they say {{operator_name}} and
// {{operator_contact}}: HTML-escaped, and a visible "not set" note for an empty value.
void fillOperator(Content& content, const std::string& name, const std::string& contact);

// Text made safe to place in HTML content and attribute values.
std::string htmlEscape(std::string_view text);

// Counts for the catalogue stats.
nlohmann::json recipeStats(const nlohmann::json& recipes);

// Reads a whole file; nullopt when it does not exist or cannot be read.
std::optional<std::string> readFile(const std::string& path);

}  // namespace lumora::domain
