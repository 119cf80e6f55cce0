// The real lumora binary under Xvfb, driven through WebKitWebDriver: window geometry, the host bridge,
// a host command writing into a test home, persistence of the page's storage across exit_app and restart,
// the exit code, that a foreign frame cannot use the bridge, the service address the page is given,
// downloads, the settings page's backup file out through a download and back in through the file input,
// where the settings page's pickers open in normal and in big-font mode, and the WeChat sign-in relay.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "process.h"
#include "webdriver_client.h"

namespace lumora::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the file until it holds `expected` or the limit passes; answers what it held last.
std::string wait_for_content(const fs::path& path, const std::string& expected,
                             std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text = read_text(path);
    while (text != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        text = read_text(path);
    }
    return text;
}

// The picture the page saved through the host, once at least its PNG head is on disk (up to 30 s).
std::string wait_for_picture(const fs::path& picture) {
    std::string png;
    for (int i = 0; i < 150 && png.size() < 24; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (fs::exists(picture)) png = read_text(picture);
    }
    return png;
}

// The web edition's offline workers registered in the window: none is expected, the program carries its own
// files. A web view without workers for the scheme has none either.
json registered_workers(WebDriverSession& session) {
    return session.execute_async(R"JS(
        const done = arguments[0];
        const workers = navigator.serviceWorker;
        if (!workers) done(0);
        else workers.getRegistrations().then((all) => done(all.length), () => done(0));)JS");
}

bool is_program(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

// Runs the script until it answers `expected` or the limit passes; answers the last result.
json wait_for_script(WebDriverSession& session, const std::string& script, const json& expected,
                     std::chrono::milliseconds limit, const json& args = json::array()) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    json result = session.execute(script, args);
    while (result != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        result = session.execute(script, args);
    }
    return result;
}

// `drawn(el)`: the element's box in window pixels, [left, top, right, bottom], found by hit-testing a
// grid over the window and then every pixel along the lines through the middle of what was hit.
const std::string kDrawn = R"JS(
        const drawn = (el) => {
          const W = window.innerWidth, H = window.innerHeight;
          const inside = (x, y) => { const e = document.elementFromPoint(x, y); return !!e && el.contains(e); };
          let box = null;
          for (let y = 1; y < H; y += 4)
            for (let x = 1; x < W; x += 4)
              if (inside(x, y)) box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x), Math.max(box[3], y)] : [x, y, x, y];
          if (!box) return null;
          const cx = Math.round((box[0] + box[2]) / 2), cy = Math.round((box[1] + box[3]) / 2);
          let l = cx, r = cx, t = cy, b = cy;
          while (l > 0 && inside(l - 1, cy)) l--;
          while (r < W - 1 && inside(r + 1, cy)) r++;
          while (t > 0 && inside(cx, t - 1)) t--;
          while (b < H - 1 && inside(cx, b + 1)) b++;
          // Then to an eighth of a pixel: the zoomed edges fall between whole pixels.
          const fine = (at, step, hit) => { let v = at; for (let i = 0; i < 8 && hit(v + step); i++) v += step; return v; };
          return [fine(l, -0.125, (x) => inside(x, cy)), fine(t, -0.125, (y) => inside(cx, y)),
                  fine(r, 0.125, (x) => inside(x, cy)) + 0.125, fine(b, 0.125, (y) => inside(cx, y)) + 0.125];
        };
    )JS";

// Shared for the whole run: one X server and one session bus.
class Desktop : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("lumora-e2e-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        // Every piece is installed by scripts/setup and built by the project: a missing one is a failure.
        const auto need_program = [](const char* variable, const char* what) {
            const auto path = env_or_empty(variable);
            if (!is_program(path))
                missing_ +=
                    std::string(missing_.empty() ? "" : "; ") + what + " (" + variable + "=\"" + path + "\")";
        };
        need_program("LUMORA_XVFB", "Xvfb, Debian package xvfb");
        need_program("LUMORA_WEBDRIVER", "WebKitWebDriver, Debian package webkit2gtk-driver");
        need_program("LUMORA_BIN", "the lumora binary");
        need_program("LUMORA_SERVICE_BIN", "the lumora-service binary (build the service component too)");
        const auto dist = env_or_empty("LUMORA_UI_DIST");
        if (dist.empty() || !fs::is_regular_file(fs::path(dist) / "index.html"))
            missing_ += std::string(missing_.empty() ? "" : "; ") +
                        "the embedded interface's index.html (LUMORA_UI_DIST=\"" + dist + "\")";
        if (!missing_.empty()) return;
        display_ = start_xvfb(env_or_empty("LUMORA_XVFB"), *(xvfb_ = new Child()));
        bus_ = start_session_bus(*(bus_child_ = new Child()));
        frame_server_ = new httplib::Server();
        frame_server_->Get("/frame.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kFramePage, "text/html");
        });
        frame_server_->Get("/away.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>away</p>", "text/html");
        });
        frame_port_ = frame_server_->bind_to_any_port("127.0.0.1");
        frame_thread_ = new std::thread([] { frame_server_->listen_after_bind(); });
    }

    static void TearDownTestSuite() {
        if (frame_server_) {
            frame_server_->stop();
            frame_thread_->join();
            delete frame_thread_;
            delete frame_server_;
        }
        delete bus_child_;
        delete xvfb_;
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    void SetUp() override {
        ASSERT_TRUE(missing_.empty()) << "missing: " << missing_;
        ASSERT_TRUE(display_) << "Xvfb did not start";
        ASSERT_TRUE(bus_) << "the session bus did not start (dbus-daemon, Debian package dbus)";
        home_ = root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(home_ / "home");
        write_test_browser();
    }

    // A stand-in for the system browser: records each address it is asked to open.
    void write_test_browser() {
        const auto apps = home_ / "data" / "applications";
        fs::create_directories(apps);
        fs::create_directories(home_ / "config");
        std::ofstream(apps / "lumora-test-browser.desktop")
            << "[Desktop Entry]\nType=Application\nName=Test browser\n"
            << "Exec=sh -c 'echo \"$1\" >> " << (home_ / "opened.txt").string() << "' sh %u\n"
            << "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
        std::ofstream(home_ / "config" / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/http=lumora-test-browser.desktop\n"
            << "x-scheme-handler/https=lumora-test-browser.desktop\n";
    }

    // One run of the program: a driver whose child records the program's exit code in `exit_file`.
    std::unique_ptr<WebDriverSession> launch(const fs::path& exit_file,
                                             const std::vector<std::string>& args = {},
                                             const std::optional<std::string>& service_env = std::nullopt) {
        const int port = free_port();
        Environment env = current_environment({
            {"DISPLAY", *display_},
            {"DBUS_SESSION_BUS_ADDRESS", *bus_},
            {"HOME", (home_ / "home").string()},
            {"XDG_DATA_HOME", (home_ / "data").string()},
            {"XDG_CACHE_HOME", (home_ / "cache").string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"TMPDIR", (home_ / "tmp").string()},
            {"NO_AT_BRIDGE", "1"},
            {"LUMORA_EXIT_FILE", exit_file.string()},
        });
        env.erase("LUMORA_SERVICE");  // only what the test asks for, never the developer's own setting
        if (service_env) env["LUMORA_SERVICE"] = *service_env;
        fs::create_directories(home_ / "tmp");
        fs::remove(exit_file);
        driver_ = Child({env_or_empty("LUMORA_WEBDRIVER"), "--port=" + std::to_string(port)}, env);
        json program_args = json::array({"--automation"});
        for (const auto& a : args) program_args.push_back(a);
        std::string error;
        auto session = WebDriverSession::start(port, wrapper(), program_args, error);
        EXPECT_TRUE(session) << error;
        return session;
    }

    // The real service on a free loopback port over a fresh database, without the web edition. Its small
    // test catalogue cannot be mistaken for the one a developer's own service may be serving.
    std::string start_real_service() {
        auto origin =
            start_service(env_or_empty("LUMORA_SERVICE_BIN"),
                          {"--host", "127.0.0.1", "--port", "0", "--db", (home_ / "service.db").string(),
                           "--data", LUMORA_SERVICE_TEST_DATA, "--no-web"},
                          service_);
        EXPECT_TRUE(origin) << "lumora-service did not report its address";
        return origin.value_or("");
    }

    static std::string wrapper() { return (fs::path(LUMORA_E2E_DIR) / "run-and-record.sh").string(); }

    static inline const char* kFramePage = R"HTML(<!doctype html><script>
const report = { host: typeof window.__LUMORA_HOST__ };
const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lumora;
report.handler = !!handler;
(handler ? handler.postMessage({ token: "guess", kind: "invoke", command: "save_image_to_gallery",
                                 args: { base64: "QQ==", fileName: "frame.png" } })
         : Promise.reject("no handler"))
  .then((v) => { report.answer = "resolved " + JSON.stringify(v); },
        (e) => { report.answer = "rejected " + String((e && e.message) || e); })
  .finally(() => parent.postMessage(JSON.stringify(report), "*"));
</script>)HTML";

    static inline std::string missing_;
    static inline fs::path root_;
    static inline Child* xvfb_ = nullptr;
    static inline Child* bus_child_ = nullptr;
    static inline std::optional<std::string> display_;
    static inline std::optional<std::string> bus_;
    static inline httplib::Server* frame_server_ = nullptr;
    static inline std::thread* frame_thread_ = nullptr;
    static inline int frame_port_ = 0;

    fs::path home_;
    Child service_;
    Child driver_;
};

TEST_F(Desktop, WindowBridgeAndCommands) {
    const auto exit_file = home_ / "exit-code";
    auto session = launch(exit_file);
    ASSERT_TRUE(session);

    EXPECT_EQ(session->execute("return location.origin;"), "lumora://app");
    EXPECT_EQ(session->execute("return [window.innerWidth, window.innerHeight];"), json::array({1024, 720}));
    session->set_window_rect(200, 200);
    // The window manager-less X server applies the resize asynchronously.
    EXPECT_EQ(wait_for_script(*session, "return [window.innerWidth, window.innerHeight];",
                              json::array({360, 480}), std::chrono::seconds(5)),
              json::array({360, 480}));

    EXPECT_EQ(session->execute_async("window.__LUMORA_HOST__.version().then(arguments[0]);"), "1.4.0");
    EXPECT_EQ(registered_workers(*session), 0);
    // Routes are answered with the page; another host of the scheme gets no file.
    const auto fetched = session->execute_async(R"JS(
        const done = arguments[0];
        Promise.all([
          fetch("/today").then(async (r) => [r.status, r.headers.get("content-type"), (await r.text()).length > 0]),
          fetch("lumora://other/index.html").then(() => "answered", () => "refused"),
        ]).then(done, (error) => done(String(error)));)JS");
    EXPECT_EQ(fetched, json::array({json::array({200, "text/html; charset=utf-8", true}), "refused"}));

    // Alarms notify without a permission prompt; without a notification service nothing fails.
    EXPECT_EQ(session->execute(R"JS(
        window.__LUMORA_HOST__.notify({ title: "⏰ 起床", body: "提醒时间 07:00" });
        return Notification.permission;)JS"),
              "granted");

    // A picture lands in the test home's picture folder under its cleaned name.
    const auto saved = session->execute_async(R"JS(
        const done = arguments[0];
        window.__LUMORA_HOST__.invoke("save_image_to_gallery", { base64: "iVBORw0KGgo=", fileName: "a/b:c?.png" })
          .then((path) => done({ path }), (error) => done({ failed: String(error) }));)JS");
    const auto picture = home_ / "home" / "Pictures" / "Lumora" / "a_b_c_.png";
    EXPECT_EQ(saved, json({{"path", picture.string()}}));
    EXPECT_EQ(read_text(picture), "\x89PNG\r\n\x1a\n");

    // Sharing writes the fixed name; without a file manager on this desktop the call reports that, and the
    // picture stays written.
    const auto shared = session->execute_async(R"JS(
        const done = arguments[0];
        window.__LUMORA_HOST__.invoke("share_image", { base64: "QQ==", text: "ignored" })
          .then((path) => done({ path }), (error) => done({ failed: typeof error }));)JS");
    const auto share_file = picture.parent_path() / "Lumora分享卡.png";
    EXPECT_TRUE(shared == json({{"path", share_file.string()}}) || shared == json({{"failed", "string"}}))
        << shared.dump();
    EXPECT_EQ(read_text(share_file), "A");

    // Bad calls reject with a text naming what is wrong.
    const auto rejected = session->execute_async(R"JS(
        const done = arguments[0];
        Promise.allSettled([
          window.__LUMORA_HOST__.invoke("save_image_to_gallery", { base64: "QQ==" }),
          window.__LUMORA_HOST__.invoke("download_and_open", { url: "http://127.0.0.1/x.exe" }),
          window.__LUMORA_HOST__.invoke("format_disk", {}),
        ]).then((all) => done(all.map((r) => [r.status, typeof r.reason, String(r.reason)])));)JS");
    ASSERT_TRUE(rejected.is_array()) << rejected.dump();
    ASSERT_EQ(rejected.size(), 3u);
    for (const auto& r : rejected) {
        EXPECT_EQ(r[0], "rejected");
        EXPECT_EQ(r[1], "string");
    }
    EXPECT_NE(rejected[0][2].get<std::string>().find("fileName"), std::string::npos) << rejected.dump();
    EXPECT_NE(rejected[1][2].get<std::string>().find("https"), std::string::npos) << rejected.dump();
    EXPECT_NE(rejected[2][2].get<std::string>().find("format_disk"), std::string::npos) << rejected.dump();

    // A frame from another origin sees no bridge, and a message it forges is refused.
    const auto frame = session->execute_async(
        R"JS(
        const done = arguments[arguments.length - 1];
        window.addEventListener("message", (event) => done(JSON.parse(event.data)), { once: true });
        const frame = document.createElement("iframe");
        frame.src = arguments[0];
        document.body.appendChild(frame);)JS",
        json::array({"http://127.0.0.1:" + std::to_string(frame_port_) + "/frame.html"}));
    EXPECT_EQ(frame.value("host", ""), "undefined") << frame.dump();
    EXPECT_EQ(frame.value("answer", "").rfind("rejected", 0), 0u) << frame.dump();
    EXPECT_FALSE(fs::exists(picture.parent_path() / "frame.png"));

    // The top frame stays on the app's origin; a web address goes to the system browser instead.
    const std::string away = "http://127.0.0.1:" + std::to_string(frame_port_) + "/away.html";
    session->execute("location.href = arguments[0]; return true;", json::array({away}));
    EXPECT_EQ(wait_for_file((home_ / "opened.txt").string(), std::chrono::seconds(15)), away + "\n");
    EXPECT_EQ(session->execute("return location.origin;"), "lumora://app");
    EXPECT_EQ(session->execute_async("window.__LUMORA_HOST__.version().then(arguments[0]);"), "1.4.0");
    EXPECT_EQ(registered_workers(*session), 0);

    // Ending the session closes the window, which ends the program normally.
    session->end();
    EXPECT_EQ(wait_for_file(exit_file.string(), std::chrono::seconds(30)), "0\n");
}

TEST_F(Desktop, StorageSurvivesExitAppAndRestart) {
    const auto first_exit = home_ / "exit-code-1";
    {
        auto session = launch(first_exit);
        ASSERT_TRUE(session);
        // A large write made right before quitting must still reach the disk. The quit is queued behind the
        // script's answer, and the answer itself is not checked: the program may end before the driver passes
        // it on.
        session->execute(R"JS(
            localStorage.setItem("e2e_small", "kept");
            localStorage.setItem("e2e_large", "x".repeat(1000000) + "end");
            setTimeout(() => window.__LUMORA_HOST__.invoke("exit_app", {}), 0);
            return true;)JS");
        EXPECT_EQ(wait_for_file(first_exit.string(), std::chrono::seconds(30)), "0\n");
    }
    // WebKit's helper processes end on their own after the program; stopping the driver must not cut them
    // short.
    EXPECT_TRUE(driver_.wait_for_group_to_drain(std::chrono::seconds(30)));
    driver_.stop();

    const auto second_exit = home_ / "exit-code-2";
    auto session = launch(second_exit);
    ASSERT_TRUE(session);
    const auto stored = session->execute(R"JS(
        const large = localStorage.getItem("e2e_large");
        return [localStorage.getItem("e2e_small"), large ? large.length : -1, large ? large.slice(-3) : ""];)JS");
    EXPECT_EQ(stored, json::array({"kept", 1000003, "end"}));
    EXPECT_TRUE(fs::exists(home_ / "data" / "com.velaroo.tessit"));
    session->end();
    EXPECT_EQ(wait_for_file(second_exit.string(), std::chrono::seconds(30)), "0\n");
}

// The processes below `ancestor` (through their parents, as the host's /proc shows them) named `name`.
std::vector<pid_t> descendants_named(pid_t ancestor, const std::string& name) {
    const auto field = [](pid_t pid, const std::string& key) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(key + ":", 0) == 0)
                return line.substr(line.find_first_not_of(" \t", key.size() + 1));
        return std::string();
    };
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto dir = entry.path().filename().string();
        if (dir.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(dir);
        if (field(pid, "Name") != name) continue;
        for (pid_t up = pid; up > 1;) {
            const auto parent = field(up, "PPid");
            if (parent.empty()) break;
            up = std::stoi(parent);
            if (up == ancestor) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

// The web process runs in bubblewrap's sandbox: a mount namespace of its own in which the family's home
// folder does not exist, while the page works as usual.
TEST_F(Desktop, WebProcessRunsInTheSandbox) {
    const auto family_file = home_ / "home" / "family.txt";
    std::ofstream(family_file) << "private\n";
    const auto exit_file = home_ / "exit-code";
    auto session = launch(exit_file);
    ASSERT_TRUE(session);
    const json ready =
        wait_for_script(*session, "return !!document.querySelector('[data-testid=privacy-gate]');", true,
                        std::chrono::seconds(20));
    ASSERT_EQ(ready, true);
    const auto web = descendants_named(driver_.pid(), "WebKitWebProces");  // the kernel keeps 15 characters
    ASSERT_FALSE(web.empty());
    const auto own_mounts = fs::read_symlink("/proc/self/ns/mnt");
    for (const pid_t pid : web) {
        const fs::path proc = "/proc/" + std::to_string(pid);
        EXPECT_NE(fs::read_symlink(proc / "ns" / "mnt"), own_mounts) << pid;
        EXPECT_TRUE(fs::exists(proc / "root" / "usr")) << pid;
        EXPECT_FALSE(fs::exists(proc / "root" / family_file.relative_path())) << pid;
    }
    EXPECT_TRUE(fs::exists(family_file));
    session->end();
    EXPECT_EQ(wait_for_file(exit_file.string(), std::chrono::seconds(30)), "0\n");
}

// On a first start the privacy gate covers the Today page; "不同意" ends the program with exit code 0.
TEST_F(Desktop, DecliningThePrivacyGateQuits) {
    const auto exit_file = home_ / "exit-code";
    auto session = launch(exit_file);
    ASSERT_TRUE(session);
    const json clicked = wait_for_script(*session, R"JS(
        const gate = document.querySelector("[data-testid=privacy-gate]");
        const no = gate && [...gate.querySelectorAll("button")].find((b) => b.textContent.trim() === "不同意");
        if (!no) return false;
        setTimeout(() => no.click(), 0);  // after this answer, which the quit could otherwise cut off
        return true;)JS",
                                         true, std::chrono::seconds(20));
    ASSERT_EQ(clicked, true) << clicked.dump();
    EXPECT_EQ(wait_for_file(exit_file.string(), std::chrono::seconds(30)), "0\n");
}

// The Meals page's "📷 保存为图片" draws the weekly menu card and the host writes it into the picture folder.
TEST_F(Desktop, MenuPictureLandsInThePictureFolder) {
    const auto exit_file = home_ / "exit-code";
    auto session = launch(exit_file);
    ASSERT_TRUE(session);
    // A cached catalogue and a planned week, so the page needs no service.
    const auto seeded = session->execute(R"JS(
        const kind = (v) => JSON.stringify({ data: JSON.stringify(v) });
        const dish = (id, name, meal) => ({ id, name, meal, stage: ["6-12"], tags: ["蔬果", "健脾开胃"], allergy: [],
                                             ingredients: ["番茄 2个"], steps: ["洗净", "煮熟"] });
        const list = [dish("b1", "小米南瓜粥", "breakfast"), dish("d1", "番茄炒蛋", "dinner"), dish("d2", "清炒西兰花", "dinner")];
        const week = {};
        for (let i = 0; i < 7; i++) week[String(i)] = { breakfast: ["b1"], dinner: ["d1", "d2"] };
        localStorage.setItem("mp_first_boot_v1", JSON.stringify({ data: "1" }));
        localStorage.setItem("mp_tour_seen_flows_v1", JSON.stringify({ data: JSON.stringify(["main", "settings"]) }));
        localStorage.setItem("mp_cache_recipes", kind({ ts: 1, list, stats: null }));
        localStorage.setItem("mp_kind_recipe", kind({ health: [], stage: "6-12", weeks: { "0": week }, weekOffset: 0, mealRatings: {} }));
        location.assign("/pages/recipe/index");
        return true;)JS");
    ASSERT_EQ(seeded, true) << seeded.dump();

    // The page reloads onto the Meals page; wait for its button.
    const json clicked = wait_for_script(*session, R"JS(
        const b = [...document.querySelectorAll("button")].find((e) => e.textContent.includes("保存为图片"));
        if (!b) return false;
        b.click();
        return true;)JS",
                                         true, std::chrono::seconds(20));
    ASSERT_EQ(clicked, true) << clicked.dump();

    const auto picture = home_ / "home" / "Pictures" / "Lumora" / "本周食谱_6-12岁.png";
    const std::string png = wait_for_picture(picture);
    ASSERT_GE(png.size(), 24u) << "no picture at " << picture;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 1440u);
    EXPECT_EQ(be32(20), 1148u);
    EXPECT_EQ(wait_for_script(*session, R"JS(
        const t = document.querySelector(".toast");
        return t ? t.textContent.trim() : "";)JS",
                              "食谱图片已保存到图片文件夹", std::chrono::seconds(5)),
              "食谱图片已保存到图片文件夹");

    session->end();
    EXPECT_EQ(wait_for_file(exit_file.string(), std::chrono::seconds(30)), "0\n");
}

// The member card of the mine page, saved through the host into the picture folder.
TEST_F(Desktop, MemberCardLandsInThePictureFolder) {
    const auto exit_file = home_ / "exit-code";
    auto session = launch(exit_file);
    ASSERT_TRUE(session);
    const auto seeded = session->execute(R"JS(
        const kind = (v) => JSON.stringify({ data: JSON.stringify(v) });
        localStorage.setItem("mp_first_boot_v1", JSON.stringify({ data: "1" }));
        localStorage.setItem("mp_privacy_gate", JSON.stringify({ data: true }));
        localStorage.setItem("mp_tour_seen_flows_v1", JSON.stringify({ data: JSON.stringify(["main", "settings"]) }));
        localStorage.setItem("mp_mine", kind({ anonId: "ABCDEFGH", mode: "real", numId: "10000042", inviteCode: "K7PX2M",
                                               growth: { points: 230, level: 3 } }));
        location.assign("/pages/mine/index");
        return true;)JS");
    ASSERT_EQ(seeded, true) << seeded.dump();

    const json clicked = wait_for_script(*session, R"JS(
        const card = document.querySelector("[data-testid=member-card]");
        if (!card || !card.textContent.includes("10000042")) return false;
        card.click();
        return true;)JS",
                                         true, std::chrono::seconds(20));
    ASSERT_EQ(clicked, true) << clicked.dump();

    const auto picture = home_ / "home" / "Pictures" / "Lumora" / "Lumora会员卡.png";
    const std::string png = wait_for_picture(picture);
    ASSERT_GE(png.size(), 24u) << "no picture at " << picture;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");

    session->end();
    EXPECT_EQ(wait_for_file(exit_file.string(), std::chrono::seconds(30)), "0\n");
}

// The page learns the service's address from the host: from --service, else from LUMORA_SERVICE, and the
// flag wins over the environment. A page of that service framed by the desktop page (the sign-in return
// page) loads and its message reaches the desktop page.
TEST_F(Desktop, ServiceAddressReachesThePage) {
    const std::string origin = start_real_service();
    ASSERT_FALSE(origin.empty());
    const std::string port = origin.substr(origin.rfind(':') + 1);
    const std::string read_base = R"JS(
        const host = window.__LUMORA_HOST__;
        const before = host.serviceBase;
        try { host.serviceBase = "http://elsewhere.test"; } catch (error) {}
        return [typeof before, before, host.serviceBase];)JS";
    const auto expect_base = [&](const std::string& name, const std::vector<std::string>& args,
                                 const std::optional<std::string>& env, const std::string& expected,
                                 bool check_frame) {
        SCOPED_TRACE(name);
        const auto exit_file = home_ / ("exit-" + name);
        auto session = launch(exit_file, args, env);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->execute(read_base), json::array({"string", expected, expected}));
        if (check_frame) {
            const auto message =
                session->execute_async(R"JS(
                const done = arguments[arguments.length - 1];
                window.addEventListener("message", (event) => {
                  if (event.data && event.data.type === "lumora-douyin-code")
                    done({ origin: event.origin, code: event.data.code });
                });
                const frame = document.createElement("iframe");
                frame.src = arguments[0];
                document.body.appendChild(frame);)JS",
                                       json::array({origin + "/api/douyin/callback?code=c1&state=s1"}));
            EXPECT_EQ(message, json({{"origin", origin}, {"code", "c1"}}));
        }
        session->end();
        EXPECT_EQ(wait_for_file(exit_file.string(), std::chrono::seconds(30)), "0\n");
    };
    expect_base("flag", {"--service", origin}, std::nullopt, origin, true);
    // The environment's value arrives normalised.
    expect_base("environment", {}, "HTTP://127.0.0.1:" + port + "/", origin, false);
    expect_base("flag-over-environment", {"--service=" + origin}, "http://127.0.0.1:1", origin, false);
}

// WeChat sends the QR widget's frame back to the web edition with wxbridge=1; loaded inside the desktop
// window, the web edition hands the code to the desktop page as JSON text, addressed to lumora://app only.
TEST_F(Desktop, WeChatReturnIsRelayedToTheDesktopPage) {
    auto origin =
        start_service(env_or_empty("LUMORA_SERVICE_BIN"),
                      {"--host", "127.0.0.1", "--port", "0", "--db", (home_ / "service.db").string(),
                       "--data", LUMORA_SERVICE_TEST_DATA, "--web-root", env_or_empty("LUMORA_UI_DIST")},
                      service_);
    ASSERT_TRUE(origin) << "lumora-service did not report its address";
    const auto exit_file = home_ / "exit";
    auto session = launch(exit_file, {"--service", *origin});
    ASSERT_TRUE(session);
    const auto message = session->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        window.addEventListener("message", (event) => {
          if (typeof event.data === "string" && event.data.includes("kpt_wx_code"))
            done({ origin: event.origin, data: JSON.parse(event.data) });
        });
        const frame = document.createElement("iframe");
        frame.src = arguments[0];
        document.body.appendChild(frame);)JS",
                                                json::array({*origin + "/?wxbridge=1&code=c1&state=s1"}));
    EXPECT_EQ(message, json({{"origin", *origin},
                             {"data", {{"type", "kpt_wx_code"}, {"code", "c1"}, {"state", "s1"}}}}));
    session->end();
    EXPECT_EQ(wait_for_file(exit_file.string(), std::chrono::seconds(30)), "0\n");
}

// With the address handed over, the Meals page fetches the recipe catalogue from that service and caches it.
TEST_F(Desktop, RecipeCatalogueComesFromTheChosenService) {
    const std::string origin = start_real_service();
    ASSERT_FALSE(origin.empty());
    const auto exit_file = home_ / "exit-code";
    auto session = launch(exit_file, {"--service", origin});
    ASSERT_TRUE(session);
    // What the service offers, asked directly.
    httplib::Client direct(origin);
    const auto offered = direct.Get("/api/recipes?product=lumora");
    ASSERT_TRUE(offered && offered->status == 200);
    json offered_ids = json::array();
    const json offered_body = json::parse(offered->body);
    for (const auto& recipe : offered_body.at("list")) offered_ids.push_back(recipe.at("id"));
    ASSERT_FALSE(offered_ids.empty());

    session->execute("location.assign('/recipe'); return true;");
    // The cache is the store's envelope around the catalogue: {"data": "<JSON text>"}.
    const json cached = wait_for_script(*session, R"JS(
        const text = localStorage.getItem("mp_cache_recipes");
        if (!text) return null;
        const envelope = JSON.parse(text);
        const value = typeof envelope.data === "string" ? JSON.parse(envelope.data) : envelope.data;
        return value && Array.isArray(value.list) ? value.list.map((r) => r.id) : null;)JS",
                                        offered_ids, std::chrono::seconds(30));
    EXPECT_EQ(cached, offered_ids) << "the recipe catalogue from " << origin
                                   << " did not reach the page's cache";
    session->end();
    EXPECT_EQ(wait_for_file(exit_file.string(), std::chrono::seconds(30)), "0\n");
}

// Files the page offers for download (the plans page's CSV export, the JSON backup, a data: address) are
// saved into the user's downloads folder under plain names, never over an existing file, and the window stays
// on the app's page.
TEST_F(Desktop, DownloadsLandInTheDownloadsFolder) {
    // A Chinese desktop names its downloads folder "下载"; it does not exist yet.
    std::ofstream(home_ / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n";
    const auto downloads = home_ / "home" / "下载";
    const auto exit_file = home_ / "exit-code";
    auto session = launch(exit_file);
    ASSERT_TRUE(session);
    const auto seeded = session->execute(R"JS(
        const kind = (v) => JSON.stringify({ data: JSON.stringify(v) });
        localStorage.setItem("mp_first_boot_v1", JSON.stringify({ data: "1" }));
        localStorage.setItem("mp_tour_seen_flows_v1", JSON.stringify({ data: JSON.stringify(["main", "settings"]) }));
        localStorage.setItem("mp_kind_readingPlans", kind([{ id: "b1", name: "西游记\"青少版\"", mode: "pages", total: 200 }]));
        localStorage.setItem("mp_kind_reading", kind([{ bookId: "b1", date: "2026-08-03", amount: 12 },
                                                      { bookId: "b1", date: "2026-08-04", amount: 3 }]));
        location.assign("/pages/plan/index");
        return true;)JS");
    ASSERT_EQ(seeded, true) << seeded.dump();

    // The page's own date, as the file name carries it.
    const std::string click_export = R"JS(
        const card = document.querySelector("[data-card=reading]");
        const button = card && [...card.querySelectorAll("button")].find((b) => b.textContent.trim() === "📤 导出");
        if (!button) return "";
        const d = new Date();
        button.click();
        return String(d.getFullYear()) + String(d.getMonth() + 1).padStart(2, "0") + String(d.getDate()).padStart(2, "0");)JS";
    json day = session->execute(click_export);
    for (int i = 0; i < 200 && day == ""; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        day = session->execute(click_export);
    }
    ASSERT_TRUE(day.is_string() && day.get<std::string>().size() == 8) << day.dump();
    const std::string csv =
        "\xEF\xBB\xBF\"日期\",\"书名\",\"计量\",\"当日进度\"\n"
        "\"2026-08-04\",\"西游记\"\"青少版\"\"\",\"页\",\"3\"\n"
        "\"2026-08-03\",\"西游记\"\"青少版\"\"\",\"页\",\"12\"";
    const auto csv_file = downloads / ("阅读记录_" + day.get<std::string>() + ".csv");
    EXPECT_EQ(wait_for_content(csv_file, csv, std::chrono::seconds(20)), csv);

    // The same export again keeps the first file and saves the second beside it.
    ASSERT_EQ(session->execute(click_export), day);
    const auto csv_again = downloads / ("阅读记录_" + day.get<std::string>() + " (1).csv");
    EXPECT_EQ(wait_for_content(csv_again, csv, std::chrono::seconds(20)), csv);
    EXPECT_EQ(read_text(csv_file), csv);

    // A backup file as the settings page offers it: a JSON blob behind an invisible link, let go after 1 s.
    const json backup = session->execute(R"JS(
        const text = JSON.stringify({ _type: "lumora_settings_export", _v: 1,
                                      reading: JSON.parse(JSON.parse(localStorage.getItem("mp_kind_reading")).data) }, null, 2);
        const url = URL.createObjectURL(new Blob([text], { type: "application/json" }));
        const a = document.createElement("a");
        a.href = url;
        a.download = "Lumora设置_我_20260803.json";
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 1000);
        return text;)JS");
    ASSERT_TRUE(backup.is_string()) << backup.dump();
    EXPECT_EQ(wait_for_content(downloads / "Lumora设置_我_20260803.json", backup.get<std::string>(),
                               std::chrono::seconds(20)),
              backup.get<std::string>());

    // A data: address, and a name that tries to leave the folder, land inside it under a plain name. One
    // click at a time: a second navigation in the same task would cancel the first.
    const std::string click_link = R"JS(
        const a = document.createElement("a");
        a.href = arguments[0];
        a.download = arguments[1];
        document.body.appendChild(a);
        a.click();
        a.remove();
        return true;)JS";
    ASSERT_EQ(session->execute(click_link,
                               json::array({"data:text/plain;charset=utf-8,%E4%BD%A0%E5%A5%BD", "说明.txt"})),
              true);
    EXPECT_EQ(wait_for_content(downloads / "说明.txt", "你好", std::chrono::seconds(20)), "你好");
    ASSERT_EQ(
        session->execute(click_link, json::array({"data:application/json,%7B%7D", "../../逃出/x:y.json"})),
        true);
    EXPECT_EQ(wait_for_content(downloads / "x_y.json", "{}", std::chrono::seconds(20)), "{}");
    // Sent to such an address without a download name, the window saves it rather than showing it.
    ASSERT_EQ(session->execute("location.href = arguments[0]; return true;",
                               json::array({"data:text/csv;charset=utf-8,a%2Cb"})),
              true);
    std::string shown_as;
    for (int i = 0; i < 200 && shown_as.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const auto& entry : fs::directory_iterator(downloads))
            if (read_text(entry.path()) == "a,b") shown_as = entry.path().filename().string();
    }
    EXPECT_FALSE(shown_as.empty()) << "the navigated data: address was not saved";
    EXPECT_FALSE(fs::exists(home_ / "逃出"));
    EXPECT_FALSE(fs::exists(home_ / "home" / "逃出"));

    // Nothing else was written there (no half-finished files), and the page never left.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(downloads))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{csv_file.filename().string(), csv_again.filename().string(),
                                     "Lumora设置_我_20260803.json", "说明.txt", "x_y.json", shown_as}));
    EXPECT_EQ(session->execute("return location.href;"), "lumora://app/pages/plan/index");
    EXPECT_EQ(session->execute_async("window.__LUMORA_HOST__.version().then(arguments[0]);"), "1.4.0");
    EXPECT_EQ(registered_workers(*session), 0);

    session->end();
    EXPECT_EQ(wait_for_file(exit_file.string(), std::chrono::seconds(30)), "0\n");
}

// From its first run on the page: every toast the page shows, in order, in window.__toasts.
const std::string kRecordToasts = R"JS(
        if (!window.__toasts) {
          window.__toasts = [];
          new MutationObserver(() => {
            const t = document.querySelector(".toast");
            const text = t ? t.textContent.trim() : "";
            if (text && window.__toasts[window.__toasts.length - 1] !== text) window.__toasts.push(text);
          }).observe(document.body, { subtree: true, childList: true, characterData: true });
        })JS";

// A backup the window cannot write is reported as not written: the page hears the failure from the window
// and shows it instead of "已导出到下载目录", and no file is left behind.
TEST_F(Desktop, ADownloadThatCannotBeWrittenIsReportedAsFailed) {
    // A read-only downloads folder. Root writes into one all the same, so then the folder lies beneath a
    // plain file, where nobody can write.
    const bool root = ::geteuid() == 0;
    const auto downloads = root ? home_ / "home" / "plain-file" / "Downloads" : home_ / "home" / "Downloads";
    if (root) {
        std::ofstream(home_ / "home" / "plain-file") << "not a folder";
    } else {
        fs::create_directories(downloads);
        fs::permissions(downloads, fs::perms::owner_read | fs::perms::owner_exec);
    }
    std::ofstream(home_ / "config" / "user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";
    const auto exit_file = home_ / "exit-code";
    auto session = launch(exit_file);
    ASSERT_TRUE(session);
    ASSERT_EQ(wait_for_script(*session, "return localStorage.getItem('mp_kind_companionHistory') !== null;",
                              true, std::chrono::seconds(30)),
              true);
    ASSERT_EQ(session->execute(R"JS(
        localStorage.setItem("mp_tour_seen_flows_v1", JSON.stringify({ data: JSON.stringify(["main", "settings"]) }));
        localStorage.setItem("mp_privacy_gate", JSON.stringify({ data: true }));
        location.assign("/pages/settings/index");
        return true;)JS"),
              true);
    const std::string click_export = R"JS(
        const card = document.querySelector("[data-card=settings-data]");
        const button = card && [...card.querySelectorAll("button")].find((b) => b.textContent.trim() === "📤 导出");
        if (!button) return false;
        button.click();
        return true;)JS";
    ASSERT_EQ(wait_for_script(*session, "return !!document.querySelector('[data-card=settings-data]');", true,
                              std::chrono::seconds(20)),
              true);
    ASSERT_EQ(session->execute(kRecordToasts + "return true;"), true);
    ASSERT_EQ(session->execute(click_export), true);
    const json failed = json::array({"导出失败：文件没有写入下载目录，请检查磁盘空间和文件夹权限"});
    EXPECT_EQ(wait_for_script(*session, "return window.__toasts;", failed, std::chrono::seconds(20)), failed);
    if (!root) {
        EXPECT_TRUE(fs::is_empty(downloads));
        fs::permissions(downloads, fs::perms::owner_all);
    }
    EXPECT_EQ(session->execute("return location.href;"), "lumora://app/pages/settings/index");

    session->end();
    EXPECT_EQ(wait_for_file(exit_file.string(), std::chrono::seconds(30)), "0\n");
}

// The settings page's backup file through the desktop window: "📤 导出" saves every kind into the downloads
// folder, and "📥 导入" takes that file back (the file input is given the path, as a file chooser would)
// and writes every record back exactly as it was, with the page showing the restored lists.
TEST_F(Desktop, BackupFileGoesOutAndComesBackThroughTheWindow) {
    // The fourteen kinds in their fixed order, with text that must survive as written.
    const auto kinds = nlohmann::ordered_json::parse(R"JSON({
        "schedule": [{"time": "07:00-07:30", "content": "起床洗漱", "emoji": "🌅", "type": "休息", "day": "工作日"},
                     {"time": "19:00-19:30", "content": "A<B & \"读书\"", "type": "学习"}],
        "tasks": [{"id": "t1", "name": "口算", "target": "1页"}, {"id": "t2", "name": "跳绳", "target": "200个"}],
        "alarms": [{"time": "21:00", "content": "睡觉", "enabled": false, "repeat": "daily"}],
        "taskCheck": {"2026-08-04": {"t1": true, "t2": false}},
        "reading": [{"bookId": "b1", "date": "2026-08-04", "amount": 12}],
        "milestoneDone": {},
        "shortTermMilestones": [{"date": "2026-08-31", "name": "开学准备", "pinned": true}],
        "readingPlans": [{"id": "b1", "name": "西游记", "mode": "pages", "daily": 10, "total": 200, "startDate": "2026-08-01"}],
        "plans": [],
        "planLogs": [],
        "profile": {"name": "小满", "gender": "女", "birthday": "2019-05-01"},
        "companion": null,
        "recipe": {"health": [{"date": "2026-07-01", "height": "122", "weight": "23"}], "weeks": {}, "mealRatings": {}},
        "companionHistory": [{"date": 1785772800000, "name": "妈妈", "total": 2, "distract": 0, "score": 90, "note": ""}]
    })JSON");
    nlohmann::ordered_json expected_file = {{"_type", "lumora_settings_export"}, {"_v", 1}};
    json names = json::array();
    for (const auto& [kind, value] : kinds.items()) {
        expected_file[kind] = value;
        names.push_back(kind);
    }
    // Each record as the store holds it: {"data": "<compact JSON text>"}.
    const std::string stored_texts = R"JS(
        return arguments[0].map((k) => localStorage.getItem("mp_kind_" + k));)JS";
    json seeded_texts = json::array();
    for (const auto& [kind, value] : kinds.items())
        seeded_texts.push_back(json{{"data", value.dump()}}.dump());

    const auto downloads = home_ / "home" / "Downloads";
    const auto exit_file = home_ / "exit-code";
    auto session = launch(exit_file);
    ASSERT_TRUE(session);
    // The first start writes its samples, the last of them once the catalogue request has ended; the test's
    // records go in after that, so nothing from the first start lands on them.
    ASSERT_EQ(wait_for_script(*session, "return localStorage.getItem('mp_kind_companionHistory') !== null;",
                              true, std::chrono::seconds(30)),
              true);
    const auto seeded = session->execute(R"JS(
        const [names, texts] = arguments;
        localStorage.setItem("mp_first_boot_v1", JSON.stringify({ data: "1" }));
        localStorage.setItem("mp_tour_seen_flows_v1", JSON.stringify({ data: JSON.stringify(["main", "settings"]) }));
        localStorage.setItem("mp_privacy_gate", JSON.stringify({ data: true }));
        names.forEach((k, i) => localStorage.setItem("mp_kind_" + k, texts[i]));
        location.assign("/pages/settings/index");
        return true;)JS",
                                         json::array({names, seeded_texts}));
    ASSERT_EQ(seeded, true) << seeded.dump();

    // The page's own date, as the file name carries it.
    const std::string click_export = kRecordToasts + R"JS(
        const card = document.querySelector("[data-card=settings-data]");
        const button = card && [...card.querySelectorAll("button")].find((b) => b.textContent.trim() === "📤 导出");
        if (!button) return "";
        const d = new Date();
        button.click();
        return String(d.getFullYear()) + String(d.getMonth() + 1).padStart(2, "0") + String(d.getDate()).padStart(2, "0");)JS";
    json day = session->execute(click_export);
    for (int i = 0; i < 200 && day == ""; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        day = session->execute(click_export);
    }
    ASSERT_TRUE(day.is_string() && day.get<std::string>().size() == 8) << day.dump();
    const auto backup = downloads / ("Lumora设置_小满_" + day.get<std::string>() + ".json");
    const std::string expected_text = expected_file.dump(2);
    ASSERT_EQ(wait_for_content(backup, expected_text, std::chrono::seconds(20)), expected_text);
    // Said once the window has written the file.
    const json saved = json::array({"已导出到下载目录"});
    EXPECT_EQ(wait_for_script(*session, "return window.__toasts;", saved, std::chrono::seconds(20)), saved);

    // The family's records change; the page shows the change.
    ASSERT_EQ(session->execute(R"JS(
        localStorage.setItem("mp_kind_tasks", JSON.stringify({ data: "[]" }));
        localStorage.setItem("mp_kind_profile", JSON.stringify({ data: "{}" }));
        localStorage.setItem("mp_kind_schedule", JSON.stringify({ data: "[]" }));
        location.reload();
        return true;)JS"),
              true);
    const std::string shown = R"JS(
        const name = document.querySelector("#pf-name");
        const tasks = document.querySelectorAll("[data-card=settings-tasks] input[placeholder='任务名']");
        return name && document.querySelector("[data-testid=backup-file-input]")
            ? [name.value, [...tasks].map((t) => t.value)] : null;)JS";
    ASSERT_EQ(wait_for_script(*session, shown, json::array({"", json::array()}), std::chrono::seconds(20)),
              json::array({"", json::array()}));

    // The chooser's part: the file input is given the saved file.
    const auto input = session->find_element("[data-testid=backup-file-input]");
    ASSERT_FALSE(is_error(input)) << input.dump();
    const auto sent = session->send_keys(input, backup.string());
    ASSERT_FALSE(is_error(sent)) << sent.dump();
    const std::string confirm = R"JS(
        const dialog = document.querySelector("[role=dialog]");
        const ok = dialog && [...dialog.querySelectorAll("button")].find((b) => b.textContent.trim() === "确定");
        if (!ok) return "";
        const title = dialog.getAttribute("aria-label");
        ok.click();
        return title;)JS";
    EXPECT_EQ(wait_for_script(*session, confirm, "导入设置", std::chrono::seconds(20)), "导入设置");

    // Every record is back byte for byte, and the page read its lists again.
    EXPECT_EQ(
        wait_for_script(*session, stored_texts, seeded_texts, std::chrono::seconds(20), json::array({names})),
        seeded_texts);
    EXPECT_EQ(wait_for_script(*session, shown, json::array({"小满", json::array({"口算", "跳绳"})}),
                              std::chrono::seconds(20)),
              json::array({"小满", json::array({"口算", "跳绳"})}));
    EXPECT_EQ(session->execute("return location.href;"), "lumora://app/pages/settings/index");

    session->end();
    EXPECT_EQ(wait_for_file(exit_file.string(), std::chrono::seconds(30)), "0\n");
}

// The schedule card's pickers in the real window, in normal and in big-font mode (the header's "大" zooms the
// page's body): each opens 6 px below its button and stays inside the window, pulled left to keep 8 px from
// the window's right edge when it would not fit. The boxes are found where the window draws them (hit-testing
// in window pixels), not from the page's own figures, so the page's 6 and 8 px grow with the zoom and a panel
// placed in the wrong coordinate space lands visibly off.
TEST_F(Desktop, SchedulePickersSitBelowTheirButtonInBothFontSizes) {
    const auto exit_file = home_ / "exit-code";
    auto session = launch(exit_file);
    ASSERT_TRUE(session);
    ASSERT_EQ(wait_for_script(*session, "return localStorage.getItem('mp_kind_companionHistory') !== null;",
                              true, std::chrono::seconds(30)),
              true);
    const auto seeded = session->execute(R"JS(
        const kind = (v) => JSON.stringify({ data: JSON.stringify(v) });
        localStorage.setItem("mp_first_boot_v1", JSON.stringify({ data: "1" }));
        localStorage.setItem("mp_tour_seen_flows_v1", JSON.stringify({ data: JSON.stringify(["main", "settings"]) }));
        localStorage.setItem("mp_privacy_gate", JSON.stringify({ data: true }));
        localStorage.setItem("mp_mine", kind({ mode: "real", anonId: "ABCDEFGH" }));
        localStorage.setItem("ui_prefs", JSON.stringify({ data: { theme: "warm", big: false } }));
        localStorage.setItem("mp_kind_schedule", kind([{ time: "07:30-08:00", content: "起床", emoji: "🌅", type: "休息" }]));
        location.assign("/pages/settings/index");
        return true;)JS");
    ASSERT_EQ(seeded, true) << seeded.dump();

    // The schedule card as drawn over its own width: the zoom the window draws the page with. The first
    // row is brought near the top of the window first, with room below for either panel.
    const std::string card_zoom = kDrawn + R"JS(
        const card = document.querySelector("[data-card=settings-schedule]");
        const row = card && card.querySelector(".ed-rows > li .sc-icon");
        if (!row || document.querySelector("[data-testid=picker-layer]")) return null;
        window.scrollBy(0, card.querySelector(".ed-rows > li").getBoundingClientRect().top - 120);
        const box = drawn(card);
        return box ? Math.round((box[2] - box[0]) / card.offsetWidth * 100) / 100 : null;)JS";
    const std::string button_box = kDrawn + R"JS(
        return drawn(document.querySelector(`[data-card=settings-schedule] .ed-rows > li ${arguments[0]}`));)JS";
    const std::string open_picker = R"JS(
        document.querySelector(`[data-card=settings-schedule] .ed-rows > li ${arguments[0]}`).click();
        return true;)JS";
    const std::string panel_box = kDrawn + R"JS(
        const panel = document.querySelector(`[data-testid=${arguments[0]}]`);
        return panel && getComputedStyle(panel).visibility === "visible" ? drawn(panel) : null;)JS";
    const std::string close_picker = R"JS(
        const layer = document.querySelector("[data-testid=picker-layer]");
        if (layer) layer.click();
        return !document.querySelector(`[data-testid=${arguments[0]}]`);)JS";

    const auto check_pickers = [&](double z, int win_w, int win_h) {
        for (const auto& [opener, id, width] :
             {std::tuple{".sc-icon", "icon-picker", 320.0}, std::tuple{".sc-time", "time-picker", 230.0}}) {
            SCOPED_TRACE(id);
            const json b = session->execute(button_box, json::array({opener}));
            ASSERT_TRUE(b.is_array()) << b.dump();
            ASSERT_EQ(session->execute(open_picker, json::array({opener})), true);
            json p = session->execute(panel_box, json::array({id}));
            for (int i = 0; i < 100 && p.is_null(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                p = session->execute(panel_box, json::array({id}));
            }
            ASSERT_TRUE(p.is_array()) << p.dump();
            const std::string seen = "button " + b.dump() + ", panel " + p.dump();
            const double bl = b[0], bb = b[3], pl = p[0], pt = p[1], pr = p[2], pb = p[3];
            // Hit-testing finds an edge to within about a pixel (WebKit rounds the point it tests).
            EXPECT_NEAR(pt, bb + 6 * z, 1.5) << "top 6 px below the button: " << seen;
            if (bl + width * z <= win_w - 8 * z)
                EXPECT_NEAR(pl, bl, 1.5) << "left with the button: " << seen;
            else
                EXPECT_NEAR(pr, win_w - 8 * z, 1.5) << "right edge 8 px inside the window's: " << seen;
            EXPECT_GE(pl, 8 * z - 1.5) << seen;
            EXPECT_LE(pr, win_w) << seen;
            EXPECT_LE(pb, win_h) << seen;
            EXPECT_LE(pr - pl, width * z + 1.5) << seen;
            EXPECT_EQ(
                wait_for_script(*session, close_picker, true, std::chrono::seconds(10), json::array({id})),
                true);
        }
    };
    const std::string toggle_big = R"JS(
        const big = [...document.querySelectorAll("button.big-btn")].find((b) => b.textContent.trim() === "大");
        if (!big) return false;
        big.click();
        return true;)JS";

    // The start size, and a narrow window where the icon picker cannot sit beside its button (big-font mode
    // zooms by 1.104 in windows at most 480 px wide).
    for (const auto& [win_w, win_h, big_zoom] : {std::tuple{1024, 720, 1.2}, std::tuple{360, 800, 1.104}}) {
        SCOPED_TRACE(std::to_string(win_w) + "x" + std::to_string(win_h));
        if (win_w != 1024) {
            session->set_window_rect(win_w, win_h);
            ASSERT_EQ(wait_for_script(*session, "return [window.innerWidth, window.innerHeight];",
                                      json::array({win_w, win_h}), std::chrono::seconds(5)),
                      json::array({win_w, win_h}));
        }
        {
            SCOPED_TRACE("normal font");
            ASSERT_EQ(wait_for_script(*session, card_zoom, 1.0, std::chrono::seconds(20)), 1.0);
            check_pickers(1.0, win_w, win_h);
        }
        {
            SCOPED_TRACE("big font");
            ASSERT_EQ(wait_for_script(*session, toggle_big, true, std::chrono::seconds(10)), true);
            ASSERT_NEAR(
                wait_for_script(*session, card_zoom, big_zoom, std::chrono::seconds(10)).get<double>(),
                big_zoom, 0.011);
            check_pickers(big_zoom, win_w, win_h);
            ASSERT_EQ(session->execute(toggle_big), true);
        }
    }

    session->end();
    EXPECT_EQ(wait_for_file(exit_file.string(), std::chrono::seconds(30)), "0\n");
}

TEST_F(Desktop, TourRingLiesOnItsControlInBigFontMode) {
    const auto exit_file = home_ / "exit-code";
    auto session = launch(exit_file);
    ASSERT_TRUE(session);
    ASSERT_EQ(wait_for_script(*session, "return localStorage.getItem('mp_kind_companionHistory') !== null;",
                              true, std::chrono::seconds(30)),
              true);
    // Big-font mode zooms the page by 1.2; the main flow has not been seen, so it starts on Today.
    const auto seeded = session->execute(R"JS(
        localStorage.setItem("mp_first_boot_v1", JSON.stringify({ data: "1" }));
        localStorage.setItem("mp_privacy_gate", JSON.stringify({ data: true }));
        localStorage.setItem("ui_prefs", JSON.stringify({ data: { theme: "warm", big: true } }));
        localStorage.removeItem("mp_tour_seen_flows_v1");
        location.assign("/pages/today/index");
        return true;)JS");
    ASSERT_EQ(seeded, true) << seeded.dump();

    // Both boxes as drawn: the lit navigation button first (the ring lets clicks through), then the ring,
    // made hittable for the measurement only.
    const std::string boxes = kDrawn + R"JS(
        const ring = document.querySelector("[data-testid=tour-ring]");
        const button = document.querySelector('[data-nav-key="today"]');
        if (!ring || !button || !document.documentElement.classList.contains("big")) return null;
        const lit = drawn(button);
        ring.style.pointerEvents = "auto";
        const drawnRing = drawn(ring);
        ring.style.pointerEvents = "";
        return lit && drawnRing ? [lit, drawnRing] : null;)JS";
    json measured = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (measured.is_null() && std::chrono::steady_clock::now() < deadline) {
        measured = session->execute(boxes);
        if (measured.is_null()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(measured.is_array()) << "no tour ring over the Today button: " << measured.dump();
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(measured[1][i].get<double>(), measured[0][i].get<double>(), 2.0)
            << "ring " << measured[1].dump() << " vs button " << measured[0].dump();
}

}  // namespace
}  // namespace lumora::e2e
