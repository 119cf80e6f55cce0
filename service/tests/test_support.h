#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "http/service.h"
#include "options.h"
#include "store/storage.h"

namespace lumora::testing {

using nlohmann::json;

// A fresh temporary folder, removed with everything in it when the object goes.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path;
};

// The database one test runs against. Normally a SQLite file in a temporary folder; in the runs registered as
// service.pg.* (LUMORA_TEST_POSTGRES names the file that holds the test server's address) a schema of its
// own on that PostgreSQL server. Removed with everything in it when the object goes.
class TestDatabase {
  public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;
    const std::string& target() const { return target_; }  // file name or postgresql:// address
    bool postgres() const { return !schema_.empty(); }
    // The flags that point the binary at it: --db FILE or --database ADDRESS.
    std::vector<std::string> args() const;
    // The storage as the service opens it (schema brought up to date).
    std::unique_ptr<store::Storage> open() const;

  private:
    std::unique_ptr<TempDir> dir_;
    std::string schema_;
    std::string target_;
};

// True in the PostgreSQL runs.
bool testingPostgres();
// The test server's address (an administrator's); throws when the PostgreSQL run has no server.
std::string postgresAddress();
// Runs statements without parameters as the test server's administrator.
void postgresAdmin(const std::string& sql);

struct Reply {
    int status = 0;  // 0: no reply
    json body;       // null when the body is not JSON
    httplib::Headers headers;
    std::string raw;
    std::string header(const std::string& name) const;
};

// The real service, in this process, on a free loopback port, over a temporary SQLite file.
class TestService {
  public:
    using Tweak = std::function<void(ServiceOptions&)>;
    // `database`: a TestDatabase's target to share or reopen; empty, a fresh one of its own.
    explicit TestService(Tweak tweak = {}, std::string database = {});
    ~TestService();

    Reply get(const std::string& path, const httplib::Headers& headers = {});
    Reply post(const std::string& path, const json& body, const httplib::Headers& headers = {});
    Reply postRaw(const std::string& path, const std::string& body, const std::string& contentType,
                  const httplib::Headers& headers = {});
    Reply options(const std::string& path, const httplib::Headers& headers);

    // POST with the identifier both in the body and in the x-anon-id header, as the client does.
    Reply postAs(const std::string& anonId, const std::string& path, json body);
    Reply getAs(const std::string& anonId, const std::string& path);

    void advanceDays(int days) { offsetMs_ += int64_t{days} * 86'400'000; }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    http::Service& service() { return *service_; }
    const std::string& database() const { return database_; }

  private:
    std::unique_ptr<TestDatabase> own_;
    std::string database_;
    std::shared_ptr<std::atomic<int64_t>> offsetMsPtr_ = std::make_shared<std::atomic<int64_t>>(0);
    std::atomic<int64_t>& offsetMs_ = *offsetMsPtr_;
    std::unique_ptr<http::Service> service_;
    std::thread thread_;
    int port_ = -1;
};

// Options for the tests: the fixture data folder, no web root, generous rate limits; `database` is a file
// name or a postgresql:// address.
ServiceOptions testOptions(const std::string& database);
std::string fixtureDir();

// A well-formed identifier that differs per call.
std::string newAnonId();

// The real binary as a child process; killed (SIGKILL) when destroyed if still running.
class ChildService {
  public:
    explicit ChildService(const std::vector<std::string>& args);
    ~ChildService();
    int port() const { return port_; }
    int pid() const { return pid_; }
    std::string firstLine() const { return firstLine_; }
    void kill9();
    int wait();  // exit status
    std::string stderrText();

  private:
    int pid_ = -1;
    int port_ = -1;
    int errFd_ = -1;
    std::string firstLine_;
};

std::string serviceBinary();
// Flags for the binary: a free port, `db`, the fixture data folder, no web edition, then `extra`.
std::vector<std::string> serviceArgs(const TestDatabase& db, std::vector<std::string> extra = {});

}  // namespace lumora::testing
