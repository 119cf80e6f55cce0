// Child processes for the desktop end-to-end test: Xvfb, a private session bus, WebKitWebDriver.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumora::e2e {

using Environment = std::map<std::string, std::string>;

// A started program; stopped (SIGTERM, then SIGKILL) and reaped when destroyed.
class Child {
  public:
    Child() = default;
    // `pass_fd` becomes the child's descriptor 3, `stdout_fd` its standard output.
    Child(std::vector<std::string> argv, const Environment& env, int pass_fd = -1, int stdout_fd = -1);
    ~Child();
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void stop();
    // Waits until every other process of its group has ended (programs it started, and theirs).
    bool wait_for_group_to_drain(std::chrono::milliseconds limit) const;

  private:
    pid_t pid_ = -1;
};

// The current environment with the given variables replaced.
Environment current_environment(const Environment& overrides);

// A TCP port on 127.0.0.1 that nothing listens on right now.
int free_port();

// Starts Xvfb on a display it picks itself; answers the display name (":N").
std::optional<std::string> start_xvfb(const std::string& program, Child& child);

// Starts a private session bus; answers its address.
std::optional<std::string> start_session_bus(Child& child);

// Starts lumora-service with `args` (which should include "--port 0"); answers the origin it reports,
// "http://HOST:PORT", once it listens.
std::optional<std::string> start_service(const std::string& program, std::vector<std::string> args,
                                         Child& child);

// Waits until the file exists and is not empty; answers its contents.
std::optional<std::string> wait_for_file(const std::string& path, std::chrono::milliseconds limit);

}  // namespace lumora::e2e
