// lumora: the desktop program. One window showing the embedded interface, with the host bridge.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/lumora_app.h"
#include "core/bridge.h"
#include "core/embedded_files.h"
#include "core/service_address.h"
#include "core/signature.h"
#include "host_config.h"
#include "platform/platform.h"

namespace {

// Entries that fail to decompress are left out, so the list can be shorter than the table, or
// empty.
std::vector<std::string> icon_pngs() {
    std::vector<std::string> pngs;
    for (const auto& entry : lumora::embedded::icon_files) {
        if (auto bytes = lumora::embedded::decompress(entry)) pngs.push_back(std::move(*bytes));
    }
    return pngs;
}

// Starts at 1 to pass over the program's name and needs an exact match, so "--automation=1" does
// not count as "--automation".
bool has_flag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lumora;
    // A bad address is a usage error: refuse it before any window or display is touched.
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // getenv gives null when the variable is not set, which becomes nullopt and lets the build
    // default apply; a variable set to nothing still counts as a value.
    const char* env_service = std::getenv("LUMORA_SERVICE");
    const auto service = choose_service_address(
        args, env_service ? std::optional<std::string_view>(env_service) : std::nullopt,
        config::kServiceBase);
    if (!service) {
        std::fprintf(stderr, "lumora: %s\n", service.error().c_str());
        return 2;
    }

    const std::string scheme = "lumora", host = "app", origin = scheme + "://" + host;
    const std::string token = make_bridge_token();
    // The token goes both into the page's script and into the app's options, so without one the
    // program stops before it builds either.
    if (token.empty()) {
        platform::show_fatal_error("cannot initialise the random source");
        return 1;
    }

    platform::AppConfig config;
    config.app_id = config::kAppId;
    config.program_name = "lumora";
    config.version = config::kVersion;
    config.window = {"Lumora", 1024, 720, 360, 480, icon_pngs()};
    config.scheme = scheme;
    config.host = host;
    config.start_uri = origin + "/index.html";
    config.bridge_handler = "lumora";
    // Takes the normalised service origin, so the script gets a lower-case host and no trailing
    // slash.
    config.bridge_script = bridge_script(token, config.bridge_handler, service->origin);
    config.data_folder = platform::user_data_folder() / config::kAppId;
    config.cache_folder = platform::user_cache_folder() / config::kAppId;
    // Only for WebDriver sessions in tests; the window is otherwise never remote-controlled.
    config.automation = has_flag(argc, argv, "--automation");

    CommandContext commands;
    commands.env = process_environment();
    commands.temp_folder = platform::temp_folder();
    commands.reveal_in_file_manager = [](const std::filesystem::path& p) {
        return platform::reveal_in_file_manager(p);
    };
    commands.open_with_default_app = [](const std::filesystem::path& p) { return platform::open_path(p); };
    // A key text that is not 64 hex digits gives nullopt here; the program still starts, but
    // download_update then refuses each download before fetching anything.
    commands.download.publisher_key = parse_public_key(config::kUpdatePublicKey);

    AppOptions options{
        config::kVersion, origin, scheme, host, token, has_flag(argc, argv, "--bench-exit-on-load")};
    // options and commands are moved from here and must not be read afterwards.
    LumoraApp app(std::move(options), embedded::ui_files, std::move(commands));
    // The result of run becomes the exit code, beside 2 for a bad address and 1 for a missing
    // token.
    return platform::run(config, app, argc, argv);
}
