#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "store/storage.h"
#include "test_support.h"

namespace lumora::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A plain TCP connection to the service from a chosen loopback address (all of 127/8 is loopback), so that
// tests can play many clients.
class Raw {
  public:
    Raw(int port, const std::string& from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
              ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
    }
    ~Raw() {
        if (fd_ >= 0) ::close(fd_);
    }
    Raw(const Raw&) = delete;
    bool ok() const { return ok_; }

    bool send(std::string_view data) {
        while (!data.empty()) {
            ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    bool readable(int ms) {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    // Reads until the peer closes or `ms` pass; what came so far.
    std::string readAll(int ms) {
        std::string out;
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (!readable(static_cast<int>(std::max<int64_t>(1, left)))) break;
            char buf[65536];
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
    // True when the service has closed the connection within `ms`.
    bool closedWithin(int ms) {
        readAll(ms);
        return closed_;
    }

  private:
    int fd_ = -1;
    bool ok_ = false;
    bool closed_ = false;
};

int statusOf(const std::string& reply) {
    return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(reply.c_str() + 9) : 0;
}
// The JSON object of a reply; an empty object when there is none.
json bodyOf(const std::string& reply) {
    auto at = reply.find("\r\n\r\n");
    json body = at == std::string::npos ? json() : json::parse(reply.substr(at + 4), nullptr, false);
    return body.is_object() ? body : json::object();
}

// Kilobytes of a /proc/<pid>/status line (VmRSS, VmHWM).
long procKb(int pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}
// Sets the peak back to the current resident size, so each refused request is measured on its own.
bool resetPeak(int pid) {
    std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
    out << "5";
    out.close();
    return !out.fail();
}

std::string deflated(size_t zeros, bool gzip) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, gzip ? 15 + 16 : 15, 9, Z_DEFAULT_STRATEGY);
    std::string in(1 << 20, '\0'), out;
    char buf[65536];
    for (size_t done = 0; done < zeros;) {
        size_t n = std::min(in.size(), zeros - done);
        done += n;
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = static_cast<uInt>(n);
        int flush = done == zeros ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buf);
            zs.avail_out = sizeof buf;
            deflate(&zs, flush);
            out.append(buf, sizeof buf - zs.avail_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return out;
}

std::string postHead(const std::string& path, const std::string& extra) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + extra +
           "\r\n";
}

struct Attack {
    const char* what;
    std::string path;
    std::string head;  // extra header lines
    size_t size;       // bytes to offer
    std::string body;  // sent as it is when not empty; otherwise `size` bytes of JSON-ish text, chunked
};

// A body over the limit is refused with 413 while it arrives: chunked bodies stop at the limit, compressed
// ones are inflated only up to it, and the service's memory does not grow with what the client offers.
TEST(Limits, OversizedBodiesAreRefusedWhileTheyArriveAndMemoryStaysFlat) {
    TestDatabase db;
    ChildService svc(serviceArgs(db));
    ASSERT_GT(svc.port(), 0) << svc.stderrText();
    const int pid = svc.pid();
    const std::string bomb = deflated(200u << 20, true);  // 200 MB of zeros in about 200 KB
    ASSERT_LT(bomb.size(), 300u << 10);
    const std::string zbomb = deflated(20u << 20, false);
    const Attack attacks[] = {
        {"chunked 20 MB", "/api/feedback", "Transfer-Encoding: chunked\r\n", 20u << 20, ""},
        {"chunked 64 MB", "/api/mine/data", "Transfer-Encoding: chunked\r\n", 64u << 20, ""},
        {"gzip bomb", "/api/mine/data",
         "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n", 0, bomb},
        {"deflate bomb, chunked", "/api/feedback",
         "Content-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n", 0, zbomb},
        {"declared 64 MB", "/api/mine/data", "Content-Length: 67108864\r\n", 64u << 20, ""},
    };
    // Warm up: the first requests start threads and touch the catalogue replies.
    for (int i = 0; i < 3; ++i) {
        Raw warm(svc.port());
        warm.send("GET /api/notifications?product=lumora HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(statusOf(warm.readAll(5000)), 200);
    }
    for (auto& a : attacks) {
        const long before = procKb(pid, "VmRSS");
        ASSERT_TRUE(resetPeak(pid)) << "cannot reset the peak of " << pid;
        // The kernel's peak is updated lazily, so the resident size is also sampled while the request runs.
        std::atomic<bool> done{false};
        std::atomic<long> sampled{before};
        std::jthread sampler([&](std::stop_token stop) {
            while (!done && !stop.stop_requested()) {
                sampled = std::max(sampled.load(), procKb(pid, "VmRSS"));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        Raw c(svc.port());
        ASSERT_TRUE(c.ok());
        ASSERT_TRUE(c.send(postHead(a.path, a.head)));
        const bool chunked = a.head.find("chunked") != std::string::npos;
        std::string payload = a.body.empty() ? std::string() : a.body;
        size_t offered = 0;
        const size_t total = a.body.empty() ? a.size : payload.size();
        const std::string piece(64 << 10, ' ');
        // Sends until the reply shows up (it must come long before the whole body).
        while (offered < total && !c.readable(0)) {
            size_t n = std::min(piece.size(), total - offered);
            std::string_view data = payload.empty() ? std::string_view(piece).substr(0, n)
                                                    : std::string_view(payload).substr(offered, n);
            std::string frame(data);
            if (chunked) {
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", n);
                frame = size + frame + "\r\n";
            }
            if (!c.send(frame)) break;
            offered += n;
        }
        std::string reply = c.readAll(10000);
        EXPECT_EQ(statusOf(reply), 413) << a.what << ": " << reply.substr(0, 200);
        EXPECT_EQ(bodyOf(reply).value("error", ""), "body too large") << a.what;
        // Larger bodies than the socket buffers hold: the reply must come before most of it was sent.
        if (total > (8u << 20))
            EXPECT_LT(offered, total / 2) << a.what << ": the reply came only after most of the body";
        done = true;
        sampler.join();
        const long peak = std::max(procKb(pid, "VmHWM"), sampled.load());
        EXPECT_LE(peak - before, 5 * 1024)
            << a.what << ": peak " << peak << " kB, before " << before << " kB";
    }
    // And the service still answers.
    httplib::Client client("127.0.0.1", svc.port());
    auto ok = client.Get("/api/notifications?product=lumora");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
}

// A whole GET on a connection of its own from `from`; the status and the time it took.
std::pair<int, int64_t> freshGet(int port, const std::string& from) {
    auto start = Clock::now();
    Raw c(port, from);
    if (!c.ok()) return {0, 0};
    c.send("GET /api/notifications?product=lumora HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    int status = statusOf(c.readAll(5000));
    return {status, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()};
}

// Silent connections and clients that send their request head a line every 2 s hold no thread of the
// service: while 300 of them are open, a fresh request is answered within 1 s.
TEST(Limits, SilentAndSlowClientsDoNotHoldUpAFreshRequest) {
    TestDatabase db;
    ChildService svc(serviceArgs(db));
    ASSERT_GT(svc.port(), 0) << svc.stderrText();
    std::vector<std::unique_ptr<Raw>> silent, slow;
    // 25 a client address, under the cap per address.
    for (int i = 0; i < 200; ++i) {
        silent.push_back(std::make_unique<Raw>(svc.port(), "127.0.1." + std::to_string(i / 25 + 1)));
        ASSERT_TRUE(silent.back()->ok()) << i;
    }
    for (int i = 0; i < 100; ++i) {
        slow.push_back(std::make_unique<Raw>(svc.port(), "127.0.2." + std::to_string(i / 25 + 1)));
        ASSERT_TRUE(slow.back()->ok()) << i;
        slow.back()->send("GET /api/notifications?product=lumora HTTP/1.1\r\n");
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& c : slow) c->send("X-Slow-" + std::to_string(round) + ": yes\r\n");
        auto [status, ms] = freshGet(svc.port(), "127.0.0.2");
        EXPECT_EQ(status, 200) << "round " << round;
        EXPECT_LE(ms, 1000) << "round " << round;
        // The slow clients' pace: one header line every 2 s.
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
}

// One address gets at most its share of connections; a head that does not arrive in time ends its
// connection; and at the total cap, idle keep-alive connections make room for a new client.
TEST(Limits, ConnectionCapsAndHeadDeadline) {
    TestDatabase db;
    ChildService svc(serviceArgs(db, {"--max-connections-per-address", "4", "--max-connections", "12",
                                      "--header-timeout", "3", "--idle-timeout", "60"}));
    ASSERT_GT(svc.port(), 0) << svc.stderrText();
    {
        // Twelve clients, each after one request, idle on a keep-alive connection.
        std::vector<std::unique_ptr<Raw>> idle;
        for (int i = 0; i < 12; ++i) {
            idle.push_back(std::make_unique<Raw>(svc.port(), "127.0.4." + std::to_string(i + 1)));
            idle.back()->send("GET /api/notifications?product=lumora HTTP/1.1\r\nHost: x\r\n\r\n");
            ASSERT_EQ(statusOf(idle.back()->readAll(300)), 200) << i;
        }
        auto [status, ms] = freshGet(svc.port(), "127.0.0.3");
        EXPECT_EQ(status, 200);
        EXPECT_LE(ms, 1000);
        int closed = 0;
        for (auto& c : idle) closed += c->closedWithin(10) ? 1 : 0;
        EXPECT_GE(closed, 1);
    }
    // Four clients of one address in the middle of their heads, then six more of that address: whichever
    // way the service sees them arrive, no more than four stay open.
    std::vector<std::unique_ptr<Raw>> all;
    for (int i = 0; i < 10; ++i) {
        all.push_back(std::make_unique<Raw>(svc.port(), "127.0.5.1"));
        if (i < 4) all.back()->send("GET /api/notifications HTTP/1.1\r\nHost: x\r\n");
    }
    std::vector<bool> turnedAway;
    for (auto& c : all) turnedAway.push_back(c->closedWithin(300));
    EXPECT_GE(std::count(turnedAway.begin(), turnedAway.end(), true), 6);
    auto [status, ms] = freshGet(svc.port(), "127.0.5.2");
    EXPECT_EQ(status, 200);
    EXPECT_LE(ms, 1000);
    // The heads never finish: the service closes them after the 3 s head deadline.
    auto start = Clock::now();
    for (int i = 0; i < 4; ++i)
        if (!turnedAway[i]) EXPECT_TRUE(all[i]->closedWithin(8000)) << i;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 1500);
}

// A GET from `from` with an identifier in the x-anon-id header; the whole reply.
std::string getAs(int port, const std::string& from, const std::string& path, const std::string& anonId) {
    Raw c(port, from);
    c.send("GET " + path + " HTTP/1.1\r\nHost: x\r\nx-anon-id: " + anonId + "\r\nConnection: close\r\n\r\n");
    return c.readAll(5000);
}

int64_t accountRows(const TestDatabase& db, const std::string& anonId = "") {
    int64_t rows = -1;
    db.open()->read([&](store::Session& s) {
        auto st = s.prepare(anonId.empty() ? "SELECT count(*) FROM accounts"
                                           : "SELECT count(*) FROM accounts WHERE anon_id=?");
        if (!anonId.empty()) st.bind(1, anonId);
        if (st.step()) rows = st.integer(0);
    });
    return rows;
}

// Reads are limited per client address; a read that would create an account row also spends the address's
// budget of new accounts, so guessed identifiers cannot fill the database.
TEST(Limits, ReadsAndAccountRowsCreatedByReadsAreLimitedPerAddress) {
    TestDatabase db;
    ChildService svc(serviceArgs(db, {"--rate-limit", "read=30/1h", "--rate-limit", "new-account=5/1h"}));
    ASSERT_GT(svc.port(), 0) << svc.stderrText();
    std::map<int, int> fresh;
    for (int i = 0; i < 8; ++i)
        ++fresh[statusOf(getAs(svc.port(), "127.0.6.1", "/api/mine/sync", newAnonId()))];
    EXPECT_EQ(fresh, (std::map<int, int>{{200, 5}, {429, 3}}));
    EXPECT_EQ(accountRows(db), 5);

    // An identifier that has its row is read until the address's 30 reads are spent (8 went above).
    const std::string known = newAnonId();
    ASSERT_EQ(statusOf(getAs(svc.port(), "127.0.6.2", "/api/mine/sync", known)), 200);
    std::map<int, int> reads;
    std::string last;
    for (int i = 0; i < 30; ++i) {
        last = getAs(svc.port(), "127.0.6.1", "/api/mine/sync", known);
        ++reads[statusOf(last)];
    }
    EXPECT_EQ(reads, (std::map<int, int>{{200, 22}, {429, 8}}));
    EXPECT_NE(last.find("Retry-After: "), std::string::npos);
    EXPECT_EQ(bodyOf(last).value("error", ""), "rate_limited");
    // Other addresses have budgets of their own.
    EXPECT_EQ(statusOf(getAs(svc.port(), "127.0.6.2", "/api/mine/sync", known)), 200);
}

// A row that a read created and nothing wrote goes once it has not been read for the expiry age; a row
// with anything written stays.
TEST(Limits, AccountRowsOnlyReadsCreatedExpire) {
    TestDatabase db;
    ChildService svc(serviceArgs(db, {"--unused-account-expiry", "2s"}));
    ASSERT_GT(svc.port(), 0) << svc.stderrText();
    const std::string readOnly = newAnonId(), written = newAnonId();
    auto first = bodyOf(getAs(svc.port(), "127.0.0.1", "/api/mine/sync", readOnly));
    ASSERT_TRUE(first.is_object() && first["numId"].is_string());
    httplib::Client c("127.0.0.1", svc.port());
    auto share = c.Post("/api/mine/share", {{"x-anon-id", written}}, json{{"anonId", written}}.dump(),
                        "application/json");
    ASSERT_TRUE(share && share->status == 200);
    ASSERT_EQ(accountRows(db, readOnly), 1);
    auto start = Clock::now();
    while (accountRows(db, readOnly) != 0 && Clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(accountRows(db, readOnly), 0);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(accountRows(db, written), 1);
    // Reading it again makes a fresh row.
    auto again = bodyOf(getAs(svc.port(), "127.0.0.1", "/api/mine/sync", readOnly));
    ASSERT_TRUE(again.is_object() && again["numId"].is_string());
    EXPECT_EQ(accountRows(db, readOnly), 1);
}

}  // namespace
}  // namespace lumora::testing
