/*
 * Runs helper processes for end-to-end tests and waits for them to report that they are up. A
 * Child spawns a program in a process group of its own and ends that group when it is stopped,
 * destroyed or assigned over. The start functions share one path: open a pipe, hand its write end
 * to the child, close the local copy, then read one line with a time limit. When they return
 * nullopt after spawning, the process still belongs to the caller's Child, which has to stop it.
 */
#include "process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace lumora::e2e {

Child::Child(std::vector<std::string> argv, const Environment& env, int pass_fd, int stdout_fd) {
    std::vector<char*> args;
    // These pointers refer to the strings inside argv, which must stay unmodified until the spawn
    // call has returned.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    // A second loop is needed because growing env_text can move its strings, leaving pointers
    // taken earlier dangling.
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    // File actions run in the order added, so a stdout_fd added later replaces /dev/null on
    // descriptor 1.
    posix_spawn_file_actions_adddup2(&actions, devnull, 0);
    if (!getenv("LUMORA_E2E_VERBOSE")) {
        posix_spawn_file_actions_adddup2(&actions, devnull, 1);
        posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    }
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    // The duplicate on descriptor 3 does not inherit close-on-exec, so it survives into the new
    // program.
    if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, pass_fd, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // its own group, so stop() reaches its children
    // Group 0 means the child's own pid becomes the group id, which is why -pid_ addresses the
    // group elsewhere.
    posix_spawnattr_setpgroup(&attr, 0);
    // A failed spawn leaves pid_ at -1, which turns stop() into a no-op.
    if (posix_spawnp(&pid_, args[0], &actions, &attr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(devnull);
}

Child::~Child() {
    stop();
}

// Ownership of the process moves; resetting the source keeps its destructor from killing the
// group.
Child::Child(Child&& other) noexcept : pid_(other.pid_) {
    other.pid_ = -1;
}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

// Sends SIGTERM, polls up to 50 times at 100 ms, about 5 seconds, then falls back to SIGKILL. The
// destructor and move assignment can therefore block that long. Calling it again does nothing, as
// pid_ is then -1.
void Child::stop() {
    // Without this check, kill(-pid_) with pid_ at 0 would signal the caller's own group.
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            kill(-pid_, SIGKILL);  // stragglers in its group
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(-pid_, SIGKILL);
    // After SIGKILL a blocking wait reaps the child, so no zombie remains.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// Scans /proc for processes whose group id is pid_, leaving out the leader itself, so true means
// its descendants in the group are gone while it may still run.
bool Child::wait_for_group_to_drain(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        bool others = false;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const auto name = entry.path().filename().string();
            // Only all-digit entries in /proc are processes.
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = std::stoi(name);
            if (pid != pid_ && getpgid(pid) == pid_) {
                others = true;
                break;
            }
        }
        if (!others) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

Environment current_environment(const Environment& overrides) {
    Environment env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // Splits at the first '=', so "A=b=c" gives key "A" and value "b=c".
        if (eq) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [k, v] : overrides) env[k] = v;
    return env;
}

// Binds to port 0 on loopback, lets the kernel choose, and reads the choice back; -1 means
// failure. The port is not reserved after the return.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

namespace {

// Returns text up to a newline, without it. At end of stream or timeout it returns a partial line
// if there is one, else nullopt; an empty line yields an empty string.
std::optional<std::string> read_line(int fd, std::chrono::milliseconds limit) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{fd, POLLIN, 0};
        // A timeout or interrupted poll loops back, and the deadline check decides whether to go
        // on.
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char c;
        // Reading single bytes leaves whatever follows the newline in the pipe.
        if (read(fd, &c, 1) != 1) break;  // the writer is gone
        if (c == '\n') return text;
        text.push_back(c);
    }
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

std::optional<std::string> start_xvfb(const std::string& program, Child& child) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    // The new process is spawned before move assignment stops the one child held.
    child = Child({program, "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"},
                  current_environment({}), fds[1]);
    // With the parent's write end closed, the read sees end of stream if the child exits early.
    close(fds[1]);
    auto display = read_line(fds[0], std::chrono::seconds(20));
    close(fds[0]);
    if (!display) return std::nullopt;
    // A reported "7" becomes ":7".
    return ":" + *display;
}

std::optional<std::string> start_session_bus(Child& child) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    child =
        Child({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, current_environment({}), fds[1]);
    close(fds[1]);
    auto address = read_line(fds[0], std::chrono::seconds(10));
    close(fds[0]);
    return address;
}

// Succeeds only if the first stdout line starts with the prefix; "listening on X" returns "X".
std::optional<std::string> start_service(const std::string& program, std::vector<std::string> args,
                                         Child& child) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    args.insert(args.begin(), program);
    child = Child(std::move(args), current_environment({}), -1, fds[1]);
    close(fds[1]);
    auto line = read_line(fds[0], std::chrono::seconds(30));
    close(fds[0]);
    const std::string prefix = "listening on ";
    if (!line || line->rfind(prefix, 0) != 0) return std::nullopt;
    return line->substr(prefix.size());
}

// A missing file reads as empty, so both cases retry every 100 ms; the first non-empty content is
// returned.
std::optional<std::string> wait_for_file(const std::string& path, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty()) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

}  // namespace lumora::e2e
