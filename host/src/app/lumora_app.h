// The application: serves the embedded interface, answers the bridge and runs the host commands.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/command_worker.h"
#include "core/commands.h"
#include "core/embedded_files.h"
#include "platform/platform.h"

namespace lumora {

struct AppOptions {
    std::string version;
    std::string origin;  // "<scheme>://<host>"
    std::string scheme;
    std::string host;
    // Compared with the token in each message; while it is empty, every message is refused.
    std::string token;
    bool exit_on_load = false;  // for start-up measurements
};

class LumoraApp final : public platform::Delegate {
  public:
    LumoraApp(AppOptions options, const embedded::FileTable& files, CommandContext commands);
    ~LumoraApp() override;

    void attach(platform::Shell& shell) override;
    Result<platform::Response> serve(std::string_view uri) override;
    void on_message(std::string_view json, std::string_view page_uri,
                    std::unique_ptr<platform::Reply> reply) override;
    void on_page_loaded() override;

  private:
    void invoke(std::string command, nlohmann::json args, std::unique_ptr<platform::Reply> reply);

    AppOptions options_;
    // Held by reference, so the table has to outlive the app.
    const embedded::FileTable& files_;
    CommandContext commands_;
    // Not owned, and null until attach().
    platform::Shell* shell_ = nullptr;
    // Atomic because the destructor sets it while a download may be reading it on the worker
    // thread.
    std::atomic<bool> cancel_{false};
    // Its tasks use commands_, so the destructor joins it before the other members go away.
    std::unique_ptr<CommandWorker> worker_;
};

}  // namespace lumora
