/*
 * Supplies what the service's tests run on: temporary storage, a service inside the test process,
 * and the real binary as a child process. A test database is either a SQLite file in its own
 * folder or a PostgreSQL schema, chosen by one environment variable, and its target string is what
 * both kinds of service are pointed at. The in-process service binds, runs on its own thread and
 * is reached over loopback HTTP, with each answer turned into a plain reply value. The child
 * service is spawned with its output on pipes, and its port is read from the first line it prints.
 * Destructors undo the setup, so the objects must outlive the requests that use them.
 */
#include "test_support.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "domain/ids.h"

// POSIX leaves this declaration to the program; it is handed to the spawn call so that the child
// inherits the test's environment.
extern char** environ;

namespace lumora::testing {

namespace {
// A service that answers early and closes must fail a test, not kill the test program.
const bool kIgnoreSigpipe = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
}();
}  // namespace

TempDir::TempDir() {
    // mkdtemp overwrites the six X characters in place, so the template must be a mutable string,
    // and it holds the real folder name afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "lumora-svc-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

TempDir::~TempDir() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string Reply::header(const std::string& name) const {
    // Header names are compared without regard to case, and the first match wins. A missing header
    // and an empty one both give an empty string.
    for (auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return "";
}

std::string fixtureDir() {
    return LUMORA_TEST_FIXTURE_DIR;
}
std::string serviceBinary() {
    return LUMORA_SERVICE_BINARY;
}

std::vector<std::string> serviceArgs(const TestDatabase& db, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--port", "0"};
    for (auto& a : db.args()) args.push_back(a);
    args.insert(args.end(), {"--data", fixtureDir(), "--no-web"});
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

std::string newAnonId() {
    return domain::randomAnonId();
}

bool testingPostgres() {
    const char* file = std::getenv("LUMORA_TEST_POSTGRES");
    // A variable that is set but empty counts as unset, so the SQLite path is taken.
    return file && *file;
}

std::string postgresAddress() {
    const char* file = std::getenv("LUMORA_TEST_POSTGRES");
    std::string address;
    // The variable names a file, and only its first line is read as the address.
    if (file) std::getline(std::ifstream(file), address);
    if (!store::isPostgresAddress(address))
        throw std::runtime_error(std::string("no PostgreSQL test server: nothing usable in ") +
                                 (file ? file : "(unset)"));
    return address;
}

void postgresAdmin(const std::string& sql) {
    PGconn* conn = PQconnectdb(postgresAddress().c_str());
    // The message is copied into a string because libpq's own text is gone once the result is
    // cleared or the connection finished.
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        PGresult* res = PQexec(conn, sql.c_str());
        if (PQresultStatus(res) != PGRES_COMMAND_OK && PQresultStatus(res) != PGRES_TUPLES_OK)
            error = PQresultErrorMessage(res);
        PQclear(res);
    }
    // libpq needs this even after a failed connection, so the throw waits until everything is
    // released.
    PQfinish(conn);
    if (!error.empty()) throw std::runtime_error("PostgreSQL: " + sql + ": " + error);
}

TestDatabase::TestDatabase() {
    if (!testingPostgres()) {
        dir_ = std::make_unique<TempDir>();
        target_ = dir_->path + "/lumora.db";
        return;
    }
    // A schema of its own, first on the search path of every connection the service opens.
    std::string suffix = domain::randomToken().substr(0, 16);
    // PostgreSQL folds unquoted names to lower case; a lower-case suffix keeps the name identical
    // wherever it is written. The unsigned char cast keeps tolower within its defined range.
    for (auto& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    schema_ = "t_" + suffix;
    postgresAdmin("CREATE SCHEMA " + schema_);
    const std::string base = postgresAddress();
    // The value sits inside a URI, so the blank and the equals sign are percent-encoded: libpq
    // decodes it to "-c search_path=t_...". A base that already has a query, such as
    // "?sslmode=disable", is extended with "&" instead.
    target_ =
        base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-c%20search_path%3D" + schema_;
}

TestDatabase::~TestDatabase() {
    // No schema means the SQLite case, where destroying dir_ removes the file and its folder.
    if (schema_.empty()) return;
    try {
        postgresAdmin("DROP SCHEMA " + schema_ + " CASCADE");
    } catch (const std::exception&) {
        // the server went first; its folder goes with it
    }
}

std::vector<std::string> TestDatabase::args() const {
    return {postgres() ? "--database" : "--db", target_};
}

std::unique_ptr<store::Storage> TestDatabase::open() const {
    std::string error;
    auto storage = store::openStorage(target_, store::StorageOptions{}, error);
    if (!storage) throw std::runtime_error("cannot open the test database: " + error);
    return storage;
}

ServiceOptions testOptions(const std::string& database) {
    ServiceOptions o;
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    o.port = 0;
    if (store::isPostgresAddress(database))
        o.database = database;
    else
        o.dbPath = database;
    o.dataDir = fixtureDir();
    o.threads = 16;
    o.signInRule = {1000, 60'000};
    o.resetRule = {1000, 60'000};
    o.captchaRule = {1000, 60'000};
    o.textCheckRule = {1000, 60'000};
    o.feedbackRule = {1000, 60'000};
    o.readRule = {100000, 60'000};
    o.catalogueRule = {100000, 60'000};
    o.newAccountRule = {100000, 60'000};
    return o;
}

TestService::TestService(Tweak tweak, std::string database) {
    // Only a database made here is owned and removed with the service. One passed in stays the
    // caller's, so a second service can open the same data later.
    if (database.empty()) {
        own_ = std::make_unique<TestDatabase>();
        database = own_->target();
    }
    database_ = database;
    ServiceOptions o = testOptions(database);
    // The clock captures the shared pointer by value, so the offset lives as long as any copy of
    // the lambda. advanceDays(1) adds 86'400'000 ms to what the service reads as now.
    auto offset = offsetMsPtr_;
    o.clock = [offset] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + offset->load();
    };
    // Runs after all the defaults, the clock included, so a test can replace any of them.
    if (tweak) tweak(o);
    std::string error;
    service_ = http::Service::create(o, error);
    if (!service_) throw std::runtime_error("service did not start: " + error);
    // Binding comes before the thread starts, so port_ is settled before run() begins.
    port_ = service_->bind();
    if (port_ <= 0) throw std::runtime_error("service could not bind");
    thread_ = std::thread([this] { service_->run(); });
    service_->waitUntilReady();
}

TestService::~TestService() {
    // Stop has to precede the join, which otherwise waits on a run() that was not told to end.
    // Members then go in reverse order, so the service is destroyed before the database it owns.
    service_->stop();
    if (thread_.joinable()) thread_.join();
}

namespace {
Reply toReply(const httplib::Result& r) {
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.headers = r->headers;
    out.raw = r->body;
    // With exceptions off, a parse failure yields a discarded value, which is turned into null for
    // the tests.
    out.body = json::parse(r->body, nullptr, false);
    if (out.body.is_discarded()) out.body = nullptr;
    return out;
}

httplib::Client client(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(30, 0);
    return c;
}
}  // namespace

Reply TestService::get(const std::string& path, const httplib::Headers& headers) {
    auto c = client(port_);
    return toReply(c.Get(path, headers));
}

Reply TestService::post(const std::string& path, const json& body, const httplib::Headers& headers) {
    return postRaw(path, body.dump(), "application/json", headers);
}

Reply TestService::postRaw(const std::string& path, const std::string& body, const std::string& contentType,
                           const httplib::Headers& headers) {
    auto c = client(port_);
    return toReply(c.Post(path, headers, body, contentType));
}

Reply TestService::options(const std::string& path, const httplib::Headers& headers) {
    auto c = client(port_);
    httplib::Request req;
    req.method = "OPTIONS";
    req.path = path;
    req.headers = headers;
    return toReply(c.send(req));
}

Reply TestService::postAs(const std::string& anonId, const std::string& path, json body) {
    // The body is a copy, so the caller's value stays unchanged. It must be an object or null, as
    // a string key cannot be set on other JSON types.
    body["anonId"] = anonId;
    return post(path, body, {{"x-anon-id", anonId}});
}

Reply TestService::getAs(const std::string& anonId, const std::string& path) {
    return get(path, {{"x-anon-id", anonId}});
}

ChildService::ChildService(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addclose(&fa, err[0]);
    std::vector<std::string> all = {serviceBinary()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into the strings of `all`, which must not change until the spawn call
    // has returned.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent drops its write ends; while it held one, reading would never see end of file
    // after the child exits.
    close(out[1]);
    close(err[1]);
    errFd_ = err[0];
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("spawn failed");
    }
    // Reads the first line of standard output (or end of file), for at most 30 s.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // Waits at most 200 ms at a time, so a silent child cannot hold the loop far past the
        // deadline.
        if (poll(&p, 1, 200) <= 0) continue;
        char ch;
        if (read(out[0], &ch, 1) != 1 || ch == '\n') break;
        line.push_back(ch);
    }
    close(out[0]);
    firstLine_ = line;
    auto colon = line.rfind(':');
    if (line.rfind("listening on http://", 0) == 0 && colon != std::string::npos)
        port_ = std::stoi(line.substr(colon + 1));
}

ChildService::~ChildService() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (errFd_ >= 0) close(errFd_);
}

void ChildService::kill9() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

int ChildService::wait() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ChildService::stderrText() {
    std::string out;
    char buf[4096];
    int flags = fcntl(errFd_, F_GETFL);
    // Without this the read would block while a live child keeps the pipe open. Each call returns
    // only the text written since the previous one.
    fcntl(errFd_, F_SETFL, flags | O_NONBLOCK);
    ssize_t n;
    while ((n = read(errFd_, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

}  // namespace lumora::testing
