// The real lumora binary started without a display: a bad service address is refused with exit code 2 and
// one line naming the value and its source, before the program looks for a window system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    int exit_code = -1;  // -1: did not end by itself in time
    std::string stderr_text;
};

// Runs lumora with `args` and the current environment minus any display, plus `extra_env`.
Outcome run_lumora(std::vector<std::string> args, const std::map<std::string, std::string>& extra_env) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "LUMORA_SERVICE"}) env.erase(name);
    env["GDK_BACKEND"] = "x11";  // no Wayland socket found by default either
    for (const auto& [k, v] : extra_env) env[k] = v;
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    args.insert(args.begin(), LUMORA_BIN);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    Outcome outcome;
    if (spawned != 0) {
        close(err[0]);
        return outcome;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pollfd fd{err[0], POLLIN, 0};
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll(&fd, 1, 100) <= 0) continue;
        char buffer[512];
        const auto n = read(err[0], buffer, sizeof buffer);
        if (n <= 0) break;
        outcome.stderr_text.append(buffer, static_cast<size_t>(n));
    }
    close(err[0]);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
            return outcome;
        }
        poll(nullptr, 0, 20);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return outcome;
}

TEST(CommandLine, BadServiceAddressEndsWithExitCode2AndOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string expected_start;
    } cases[] = {
        {{"--service", "ftp://x"},
         {},
         R"(lumora: the service address "ftp://x" (from --service) is not an http or https origin)"},
        {{"--service=http://127.0.0.1:8787/api"},
         {{"LUMORA_SERVICE", "http://127.0.0.1:9"}},
         R"(lumora: the service address "http://127.0.0.1:8787/api" (from --service) is not an http or https origin)"},
        {{},
         {{"LUMORA_SERVICE", "http://user@127.0.0.1:9"}},
         R"(lumora: the service address "http://user@127.0.0.1:9" (from LUMORA_SERVICE) is not an http or https origin)"},
        {{"--service"}, {}, "lumora: --service needs an address"},
    };
    for (const auto& c : cases) {
        const auto outcome = run_lumora(c.args, c.env);
        EXPECT_EQ(outcome.exit_code, 2) << c.expected_start << "\n" << outcome.stderr_text;
        EXPECT_EQ(outcome.stderr_text.rfind(c.expected_start, 0), 0u) << outcome.stderr_text;
        EXPECT_EQ(outcome.stderr_text.find('\n'), outcome.stderr_text.size() - 1) << outcome.stderr_text;
    }
}

// A good address gets past the check: without a display the start then fails for that reason instead.
TEST(CommandLine, GoodServiceAddressReachesTheDisplayCheck) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
    } cases[] = {
        {{"--service", "HTTP://127.0.0.1:9/"}, {}},
        {{"--service=http://[::1]:9"}, {{"LUMORA_SERVICE", "ftp://ignored-when-the-flag-is-given"}}},
        {{}, {{"LUMORA_SERVICE", "https://service.example.test"}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        const auto outcome = run_lumora(c.args, c.env);
        EXPECT_EQ(outcome.exit_code, 1) << outcome.stderr_text;
        EXPECT_NE(outcome.stderr_text.find("cannot open the display"), std::string::npos)
            << outcome.stderr_text;
        EXPECT_EQ(outcome.stderr_text.find("service address"), std::string::npos) << outcome.stderr_text;
    }
}

}  // namespace
