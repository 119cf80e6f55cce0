// The host commands the page invokes: share_image, save_image_to_gallery, download_and_open (exit_app belongs
// to the event loop and is handled by the application).
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/folders.h"
#include "core/result.h"
#include "core/update_download.h"

namespace lumora {

// What the commands need from the system; tests pass fakes so nothing is launched.
struct CommandContext {
    EnvLookup env;
    std::filesystem::path temp_folder;
    std::function<Status(const std::filesystem::path&)> reveal_in_file_manager;
    std::function<Status(const std::filesystem::path&)> open_with_default_app;
    DownloadSettings download;
};

inline constexpr std::string_view kShareFileName = "Lumora分享卡.png";

// A member that must be present and be a text; the error names the argument and the command.
Result<std::string> text_argument(const nlohmann::json& args, std::string_view name,
                                  std::string_view command);

bool is_worker_command(std::string_view command);

Result<nlohmann::json> share_image(const nlohmann::json& args, const CommandContext& context);
Result<nlohmann::json> save_image_to_gallery(const nlohmann::json& args, const CommandContext& context);
Result<nlohmann::json> download_and_open(const nlohmann::json& args, const CommandContext& context);

// Runs one of the three commands above by name.
Result<nlohmann::json> run_command(std::string_view command, const nlohmann::json& args,
                                   const CommandContext& context);

}  // namespace lumora
