// The platform seam. Everything above it is portable C++; each backend (GTK + WebKitGTK here, a WebView2
// backend on Windows) implements these declarations and nothing else. No toolkit header appears here.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace lumora::platform {

struct WindowConfig {
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    std::vector<std::string> icon_pngs;  // the program icon in several sizes, as PNG bytes
};

struct AppConfig {
    std::string app_id;        // names the data folder and the desktop application
    std::string program_name;  // the window class
    std::string version;
    WindowConfig window;
    std::string scheme;  // the page's own origin is <scheme>://<host>
    std::string host;
    std::string start_uri;
    std::string bridge_handler;
    std::string bridge_script;
    std::filesystem::path data_folder;
    std::filesystem::path cache_folder;
    bool automation = false;  // let a WebDriver session drive the window
};

struct Response {
    int status = 200;
    std::string content_type;
    std::string body;
};

// The answer to one bridge message. Used on the event-loop thread only.
class Reply {
  public:
    virtual ~Reply() = default;
    virtual void resolve_json(const std::string& json) = 0;
    virtual void reject(const std::string& message) = 0;
};

// What the backend offers the application while the event loop runs.
class Shell {
  public:
    virtual ~Shell() = default;
    // Runs the task on the event-loop thread; callable from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Starts the exit path: waits for the page's storage to settle, closes the window, ends the loop.
    virtual void quit() = 0;
    // Shows a desktop notification; fails quietly where the desktop has no notification service.
    virtual void notify(const std::string& title, const std::string& body) = 0;
};

// The application's half, called by the backend on the event-loop thread.
class Delegate {
  public:
    virtual ~Delegate() = default;
    virtual void attach(Shell& shell) = 0;
    // Answers a request to the page's own origin; an error means "no such address".
    virtual Result<Response> serve(std::string_view uri) = 0;
    // One bridge message (JSON text) from the page whose address is page_uri.
    virtual void on_message(std::string_view json, std::string_view page_uri,
                            std::unique_ptr<Reply> reply) = 0;
    // The page finished loading and its scripts ran.
    virtual void on_page_loaded() = 0;
};

// Builds the window and runs the event loop; answers the process exit code.
int run(const AppConfig& config, Delegate& delegate, int argc, char** argv);

// System services, callable from any thread. None goes through a command interpreter.
Status open_uri(const std::string& uri);                           // the system's default app for the address
Status open_path(const std::filesystem::path& path);               // the default action for a file
Status reveal_in_file_manager(const std::filesystem::path& path);  // show the file selected in its folder

std::filesystem::path temp_folder();
std::filesystem::path user_data_folder();  // where per-user application data lives
std::filesystem::path user_cache_folder();

// Reports a failure to start; the process then ends without a window.
void show_fatal_error(const std::string& message);

}  // namespace lumora::platform
