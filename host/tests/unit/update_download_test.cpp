// download_and_open against a real HTTPS server on loopback, with a certificate and a signing key made for
// the run.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "core/commands.h"
#include "test_support.h"

extern char** environ;

namespace lumora {
namespace {

using nlohmann::json;

bool run_program(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class UpdateDownload : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_GE(sodium_init(), 0);
        folder_ = new test::TempFolder();
        cert_ = (folder_->path() / "cert.pem").string();
        const auto key = (folder_->path() / "key.pem").string();
        ASSERT_TRUE(
            run_program({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                         "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert_, "-days",
                         "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}));
        crypto_sign_keypair(public_key_.data(), secret_key_);

        body_ = "installer bytes \x01\x02\x03";
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(body_.data()), body_.size(), secret_key_);

        server_ = new httplib::SSLServer(cert_.c_str(), key.c_str());
        ASSERT_TRUE(server_->is_valid());
        auto& s = *server_;
        s.set_logger([](const httplib::Request&, const httplib::Response&) { ++requests_; });
        s.Get("/ok/app.exe",
              [](const auto&, auto& res) { res.set_content(body_, "application/octet-stream"); });
        s.Get("/ok/app.exe.sig", [signature](const auto&, auto& res) {
            res.set_content(signature, "application/octet-stream");
        });
        s.Get("/redirect/(.*)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(base_ + "/ok/" + req.matches[1].str(), 302);
        });
        s.Get("/to-http/(.*)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect("http://127.0.0.1:" + std::to_string(port_) + "/ok/" + req.matches[1].str(),
                             302);
        });
        // Answers after the client's time limit, to show the download gives up.
        s.Get("/slow/app.exe", [](const auto&, auto& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content(body_, "application/octet-stream");
        });
        s.Get("/nosig/app.exe",
              [](const auto&, auto& res) { res.set_content(body_, "application/octet-stream"); });
        s.Get("/tampered/app.exe",
              [](const auto&, auto& res) { res.set_content(body_ + "!", "application/octet-stream"); });
        s.Get("/tampered/app.exe.sig", [signature](const auto&, auto& res) {
            res.set_content(signature, "application/octet-stream");
        });
        s.Get("/short-sig/app.exe",
              [](const auto&, auto& res) { res.set_content(body_, "application/octet-stream"); });
        s.Get("/short-sig/app.exe.sig", [signature](const auto&, auto& res) {
            res.set_content(signature.substr(0, 10), "text/plain");
        });
        s.Get("/server-error/app.exe", [](const auto&, auto& res) { res.status = 500; });
        port_ = s.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        base_ = "https://127.0.0.1:" + std::to_string(port_);
        thread_ = new std::thread([] { server_->listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(server_->is_running()) << "the test server did not start";
    }

    static void TearDownTestSuite() {
        server_->stop();
        thread_->join();
        delete thread_;
        delete server_;
        delete folder_;
    }

    UpdateDownload() {
        context.temp_folder = temp.path();
        context.env = test::fake_environment({});
        context.reveal_in_file_manager = [](const std::filesystem::path&) { return Status{}; };
        context.open_with_default_app = [this](const std::filesystem::path& p) {
            opened.push_back(p);
            return open_result;
        };
        context.download.ca_bundle = cert_;
        context.download.publisher_key = public_key_;
        requests_ = 0;
    }

    std::filesystem::path updates() const { return temp.path() / "lumora-update"; }

    test::TempFolder temp;
    CommandContext context;
    std::vector<std::filesystem::path> opened;
    Status open_result;

    static inline test::TempFolder* folder_ = nullptr;
    static inline std::string cert_;
    static inline PublicKey public_key_{};
    static inline unsigned char secret_key_[crypto_sign_SECRETKEYBYTES];
    static inline std::string body_;
    static inline httplib::SSLServer* server_ = nullptr;
    static inline std::thread* thread_ = nullptr;
    static inline int port_ = 0;
    static inline std::string base_;
    static inline std::atomic<int> requests_{0};
};

TEST_F(UpdateDownload, SavesVerifiesAndOpensTheInstaller) {
    for (const char* path : {"/ok/app.exe", "/redirect/app.exe"}) {
        opened.clear();
        auto result = download_and_open(json{{"url", base_ + path}}, context);
        ASSERT_TRUE(result.ok()) << path << ": " << result.error();
        EXPECT_TRUE(result->is_null());
        EXPECT_EQ(opened, std::vector<std::filesystem::path>{updates() / "update.exe"});
        EXPECT_EQ(test::read_file(updates() / "update.exe"), body_);
        EXPECT_EQ(test::folder_entries(updates()), std::vector<std::string>{"update.exe"});
    }
}

TEST_F(UpdateDownload, FailuresWriteNothingAndOpenNothing) {
    struct Case {
        std::string url;
        const char* error_part;
        bool reaches_network;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(port_) + "/ok/app.exe", "https", false},
        {base_ + "/ok/app.exe?x=1", "extension", false},
        {base_ + "/ok/app.exe#frag", "extension", false},
        {base_ + "/ok/app", "extension", false},
        {base_ + "/to-http/app.exe", "http", true},
        {base_ + "/missing/app.exe", "404", true},
        {base_ + "/server-error/app.exe", "500", true},
        {base_ + "/nosig/app.exe", "no signature", true},
        {base_ + "/short-sig/app.exe", "malformed", true},
        {base_ + "/tampered/app.exe", "does not match", true},
    };
    for (const auto& c : cases) {
        requests_ = 0;
        auto result = download_and_open(json{{"url", c.url}}, context);
        ASSERT_FALSE(result.ok()) << c.url;
        EXPECT_NE(result.error().find(c.error_part), std::string::npos) << c.url << ": " << result.error();
        EXPECT_EQ(requests_ > 0, c.reaches_network) << c.url;
        EXPECT_TRUE(test::folder_entries(updates()).empty()) << c.url;
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateDownload, GivesUpAtTheTimeLimit) {
    context.download.time_limit = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    auto result = download_and_open(json{{"url", base_ + "/slow/app.exe"}}, context);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().find("Timeout"), std::string::npos) << result.error();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
    EXPECT_TRUE(test::folder_entries(updates()).empty());
}

TEST_F(UpdateDownload, RefusesWithoutAPublisherKey) {
    context.download.publisher_key.reset();
    auto result = download_and_open(json{{"url", base_ + "/ok/app.exe"}}, context);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().find("publisher key"), std::string::npos);
    EXPECT_TRUE(test::folder_entries(updates()).empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateDownload, RefusesAnUntrustedCertificate) {
    context.download.ca_bundle.clear();  // the system's trust store does not know the test certificate
    auto result = download_and_open(json{{"url", base_ + "/ok/app.exe"}}, context);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(test::folder_entries(updates()).empty());
}

TEST_F(UpdateDownload, KeepsTheVerifiedFileWhenItCannotBeOpened) {
    open_result = Error{"no application for this file"};
    auto result = download_and_open(json{{"url", base_ + "/ok/app.exe"}}, context);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "no application for this file");
    EXPECT_EQ(test::read_file(updates() / "update.exe"), body_);
}

TEST(AddressExtension, TakesTheTextAfterTheLastDot) {
    EXPECT_EQ(address_extension("https://a.test/x/setup.exe"), "exe");
    EXPECT_EQ(address_extension("https://a.test/x/setup.exe?v=1.2"), "2");
    EXPECT_EQ(address_extension("nodot"), "nodot");
    EXPECT_TRUE(is_plain_extension("msi"));
    EXPECT_FALSE(is_plain_extension("exe?x=1"));
    EXPECT_FALSE(is_plain_extension(""));
}

}  // namespace
}  // namespace lumora
