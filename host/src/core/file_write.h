#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lumora {

// Writes the bytes to a fresh file beside the target and renames it over the target, so a failed write never
// leaves a half-written file or damages the file it was meant to replace.
Status write_file_replacing(const std::filesystem::path& target, std::string_view bytes);

// Creates the folder with any missing parents.
Status create_folder(const std::filesystem::path& folder);

// The path made absolute against the current folder (relative home folders), normalised.
std::filesystem::path full_path(const std::filesystem::path& path);

}  // namespace lumora
