// Where the host writes files: the picture folder under the user's home and the update folder under the
// temporary folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lumora {

// Reads one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

EnvLookup process_environment();

// USERPROFILE, else HOME, else the current folder.
std::filesystem::path home_folder(const EnvLookup& env);
std::filesystem::path picture_folder(const EnvLookup& env);
std::filesystem::path update_folder(const std::filesystem::path& temp_folder);

// The path as UTF-8 text for the page; bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);
std::string to_valid_utf8(std::string_view bytes);

}  // namespace lumora
