/*
 * Runs an HTTP/1.1 server on Boost.Asio and Beast: two threads drive the network and a pool of
 * workers runs the request handler. A connection within the caps becomes a Session, which waits
 * idle, reads the head and body, hands the request to a worker, writes the reply and waits again.
 * Its network steps run on a strand and need no lock; the connection table and counts are shared
 * and guarded by a mutex. Pending handlers keep a session alive, and its destructor gives its
 * place back. Call bind() before run(), which blocks until stop().
 */
#include "http/server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "http/body_decoder.h"

namespace lumora::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {
// Steady time does not jump when the system clock is set, so idle times stay comparable.
int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string addressOf(const tcp::socket& socket) {
    beast::error_code ec;
    // Fails when the client has already gone; the address is then the empty string.
    auto address = socket.remote_endpoint(ec).address();
    if (ec) return "";
    // IPv4 clients of a dual-stack socket count as their IPv4 address.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address.to_string();
}

// Time-outs, resets and a client that went away end the connection without a reply; a malformed request
// gets a 400.
bool quietError(const beast::error_code& ec) {
    // An error from outside Beast's HTTP category comes from the network or a timer. bad_target
    // serves only to get hold of that category.
    return ec.category() != bhttp::make_error_code(bhttp::error::bad_target).category() ||
           ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message;
}
}  // namespace

struct Session;

struct HttpServer::Impl {
    ServerLimits limits;
    ServerHooks hooks;
    std::mutex mutex;  // guards the connection table
    // Weak pointers, so the table does not keep a finished session alive; the raw key lets the
    // destructor find its own entry.
    std::map<Session*, std::weak_ptr<Session>> sessions;
    std::map<std::string, int> perAddress;
    int total = 0;
    std::atomic<bool> stopping{false};
    std::atomic<bool> isRunning{false};
    // Declared after the mutex and the table, so it is destroyed before them. Destroying it drops
    // pending handlers and with them the last sessions, whose destructors still call forget().
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    asio::steady_timer acceptRetry{ioc};
    asio::thread_pool workers;

    Impl(ServerLimits l, ServerHooks h)
        : limits(l), hooks(std::move(h)), workers(static_cast<size_t>(std::max(1, l.workerThreads))) {}

    void accept();
    bool admit(const std::string& address);
    bool closeIdle(const std::string* address, std::vector<std::shared_ptr<Session>>& held);
    void forget(Session* s, const std::string& address);
};

struct Session : std::enable_shared_from_this<Session> {
    HttpServer::Impl& server;
    // Must be declared before idleTimer, which is built from its executor and so runs on the same
    // strand.
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    asio::steady_timer idleTimer;
    std::optional<bhttp::request_parser<bhttp::buffer_body>> parser;
    std::unique_ptr<BodyDecoder> decoder;
    std::string address;
    std::string group;  // what the cap per address counts
    Request req;
    Response res;
    bool closeAfter = false;
    // Atomic because closeIdle() reads these from outside the session's strand; the table lock
    // does not cover the session's own writes.
    std::atomic<bool> idle{false};
    std::atomic<bool> closing{false};
    std::atomic<int64_t> idleSince{0};
    size_t drained = 0;
    char chunk[64 * 1024];

    Session(HttpServer::Impl& s, tcp::socket socket, std::string addr)
        : server(s),
          stream(std::move(socket)),
          buffer(s.limits.headerLimit + sizeof chunk),
          idleTimer(stream.get_executor()),
          address(std::move(addr)) {}
    // The group must be the one that admit() counted, or the wrong count would go down.
    ~Session() { server.forget(this, group); }

    void start() { waitForRequest(server.limits.headerTimeoutSec); }

    // Idle until the first byte of a request: such a connection may be closed to make room for others.
    void waitForRequest(int timeoutSec) {
        // A Beast parser serves one message, so each request gets a new one. The buffer stays, as
        // it may already hold the start of the next request.
        parser.emplace();
        parser->header_limit(static_cast<std::uint32_t>(server.limits.headerLimit));
        parser->body_limit(std::numeric_limits<std::uint64_t>::max());  // the decoder holds the limit,
                                                                        // counted after decompression
        req = Request{};
        res = Response{};
        closeAfter = false;
        if (buffer.size() > 0) return readHead();  // the next request came with the last one
        // Set before the idle flag, so that closeIdle() does not see an idle session with the time
        // of an earlier wait.
        idleSince = steadyMs();
        idle = true;
        idleTimer.expires_after(std::chrono::seconds(timeoutSec));
        idleTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->close();
        });
        // Waits until data is there without reading it, so the time-out for the head starts with
        // the first byte and not during the idle wait.
        stream.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
            self->idle = false;
            self->idleTimer.cancel();
            // closeIdle() may have picked this session just before the data came; the flag makes
            // it close instead of starting a request.
            if (ec || self->closing) return self->close();
            self->readHead();
        });
    }

    void readHead() {
        stream.expires_after(std::chrono::seconds(server.limits.headerTimeoutSec));
        bhttp::async_read_header(
            stream, buffer, *parser,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->onHead(ec); });
    }

    void onHead(beast::error_code ec) {
        if (ec == bhttp::error::header_limit || ec == bhttp::error::buffer_overflow) return fail(431);
        if (ec) return quietError(ec) ? close() : fail(400);
        auto& head = parser->get();
        req.method = std::string(head.method_string());
        if (!parseTarget(std::string(head.target()), req.path, req.params)) return fail(400);
        for (auto& field : head)
            req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
        req.remote_addr = address;
        // Must come before the branches below, which may only turn it from false to true.
        closeAfter = !head.keep_alive();

        const auto length = parser->content_length();
        // A stated length decides if there is one, so "Content-Length: 0" goes straight to the
        // handler; without one, only a chunked request has a body.
        const bool hasBody = length ? *length > 0 : parser->chunked();
        if (!hasBody) return dispatch();
        // The hook sees the method, path, parameters, headers and address, but no body yet. A
        // limit of 0 means that the route takes none, and the handler runs without it.
        const size_t limit = server.hooks.bodyLimit ? server.hooks.bodyLimit(req) : 0;
        // Whatever the answer, the rest of an unread body cannot be taken for the next request.
        if (limit == 0) {
            closeAfter = true;
            return dispatch();
        }
        auto coding = parseContentEncoding(req.get_header_value("Content-Encoding"));
        if (!coding) return fail(415);
        // An early refusal by the size on the wire. A compressed body may pass here and still be
        // refused by the decoder, which counts the unpacked bytes.
        if (length && *length > limit) return fail(413);
        decoder = std::make_unique<BodyDecoder>(*coding, limit, server.limits.inflateRatio,
                                                length ? static_cast<size_t>(*length) : 0);
        stream.expires_after(std::chrono::seconds(server.limits.bodyTimeoutSec));
        // Such a client holds its body back until it gets the interim 100 reply, so reading starts
        // only after that is written. The shared pointer keeps the reply alive until then.
        if (beast::iequals(req.get_header_value("Expect"), "100-continue")) {
            auto go = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_, 11);
            return bhttp::async_write(stream, *go,
                                      [self = shared_from_this(), go](beast::error_code ec, size_t) {
                                          if (ec) return self->close();
                                          self->readBody();
                                      });
        }
        readBody();
    }

    void readBody() {
        // Set again for each read, because the parser moves the pointer and lowers the size as it
        // fills the chunk.
        parser->get().body().data = chunk;
        parser->get().body().size = sizeof chunk;
        // One read at a time, so that what has arrived is checked at once, however slowly the rest comes.
        bhttp::async_read_some(
            stream, buffer, *parser,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->onBody(ec); });
    }

    void onBody(beast::error_code ec) {
        // need_buffer only says that the chunk is full, which is normal for a large body.
        if (ec == bhttp::error::need_buffer) ec = {};
        if (ec) return quietError(ec) ? close() : fail(400);
        // The parser leaves the unused room in size: with 65536 bytes offered and 61440 left, 4096
        // have arrived.
        const size_t got = sizeof chunk - parser->get().body().size;
        if (!decoder->feed(std::string_view(chunk, got)))
            return fail(decoder->fault() == BodyDecoder::Fault::TooLarge ? 413 : 400);
        if (!parser->is_done()) return readBody();
        // The input may end in the middle of a compressed stream, which shows only once the whole
        // body has been fed.
        if (!decoder->finish()) return fail(400);
        req.body = std::move(decoder->body());
        decoder.reset();
        dispatch();
    }

    void dispatch() {
        stream.expires_after(std::chrono::seconds(server.limits.bodyTimeoutSec));
        // The handler may block, so it runs in the pool and not on a network thread. No read is
        // pending meanwhile, so the worker has req and res to itself until write() is posted back
        // to the strand.
        asio::post(server.workers, [self = shared_from_this()] {
            self->server.hooks.handle(self->req, self->res);
            asio::post(self->stream.get_executor(), [self] { self->write(); });
        });
    }

    // A reply the server makes itself; the connection closes after it, as the request may be half read.
    void fail(int status) {
        decoder.reset();
        res = Response{};
        if (server.hooks.error) server.hooks.error(res, status);
        // A status chosen by the hook stands; otherwise the reply gets the one asked for.
        if (res.status == -1) res.status = status;
        closeAfter = true;
        write();
    }

    void write() {
        auto reply = std::make_shared<bhttp::response<bhttp::string_body>>();
        reply->version(11);
        reply->result(static_cast<unsigned>(res.status == -1 ? 200 : res.status));
        for (auto& [name, value] : res.headers) {
            // These describe the connection and the framing, which are set below from the real
            // body; a handler's own values could contradict them.
            if (beast::iequals(name, "Content-Length") || beast::iequals(name, "Connection") ||
                beast::iequals(name, "Transfer-Encoding"))
                continue;
            reply->insert(name, value);
        }
        const unsigned status = reply->result_int();
        // These statuses carry no body, and prepare_payload throws if one is present.
        if (status < 200 || status == 204 || status == 304) res.body.clear();
        reply->body() = std::move(res.body);
        // Once the server is stopping, replies announce the close, so the connection ends after
        // this one.
        reply->keep_alive(!closeAfter && !server.stopping);
        reply->prepare_payload();
        if (req.method == "HEAD") reply->body().clear();  // the length stays that of the GET reply
        stream.expires_after(std::chrono::seconds(server.limits.bodyTimeoutSec));
        bhttp::async_write(stream, *reply, [self = shared_from_this(), reply](beast::error_code ec, size_t) {
            if (ec) return self->close();
            // keep_alive() is read from the reply that was sent, so the server does what it told
            // the client even if stopping has changed since.
            if (!reply->keep_alive()) return self->finish();
            self->waitForRequest(self->server.limits.idleTimeoutSec);
        });
    }

    // Sends the end of the stream, then reads and drops what the client still sends (up to 16 MiB, for 5 s),
    // so that a client that writes its whole body before reading still gets the reply instead of a reset.
    void finish() {
        beast::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        // Set once for the whole drain and not renewed per read, so a client that trickles bytes
        // cannot stretch the five seconds.
        stream.expires_after(std::chrono::seconds(5));
        drain();
    }

    void drain() {
        stream.async_read_some(asio::buffer(chunk),
                               [self = shared_from_this()](beast::error_code ec, size_t n) {
                                   self->drained += n;
                                   if (ec || self->drained > (16u << 20)) return self->close();
                                   self->drain();
                               });
    }

    // May run more than once, for example after closeIdle() and then from the cancelled read;
    // errors on an already closed socket are ignored.
    void close() {
        closing = true;
        idle = false;
        idleTimer.cancel();
        beast::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream.close();
    }
};

void HttpServer::Impl::accept() {
    // Each connection gets its own strand, as two threads run the context and could otherwise run
    // handlers of one session at the same time.
    acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (!acceptor.is_open() || stopping) return;
        if (ec) {
            // Out of file descriptors and the like: try again shortly rather than spin.
            acceptRetry.expires_after(std::chrono::milliseconds(50));
            // The wait also ends when stop() cancels it. The acceptor is closed by then, so the
            // new accept fails and its handler returns at the first check.
            acceptRetry.async_wait([this](beast::error_code) { accept(); });
            return;
        }
        std::string address = addressOf(socket);
        // From here on the connection is counted, and the session's destructor undoes that. A
        // refused one is closed without a reply and was not counted.
        if (admit(addressGroup(address))) {
            auto session = std::make_shared<Session>(*this, std::move(socket), address);
            session->group = addressGroup(address);
            {
                std::lock_guard lock(mutex);
                sessions[session.get()] = session;
            }
            asio::dispatch(session->stream.get_executor(), [session] { session->start(); });
        } else {
            beast::error_code ignored;
            socket.close(ignored);
        }
        accept();
    });
}

bool HttpServer::Impl::admit(const std::string& address) {
    // Sessions looked at under the lock are let go only after it: the last reference to one that has just
    // ended would run its destructor, which takes the lock.
    std::vector<std::shared_ptr<Session>> held;
    // The lock is declared after the vector, so it is released before the held sessions are let
    // go.
    std::lock_guard lock(mutex);
    // Creates a zero entry for a new address; a refusal removes it again, so refused clients do
    // not fill the table.
    int& mine = perAddress[address];
    // The cap per address comes first, so a client over its own cap loses one of its own idle
    // connections before anyone else's is considered.
    bool ok = (mine < limits.maxConnectionsPerAddress || closeIdle(&address, held)) &&
              (total < limits.maxConnections || closeIdle(nullptr, held));
    if (!ok) {
        if (mine == 0) perAddress.erase(address);
        return false;
    }
    ++mine;
    ++total;
    return true;
}

// Closes the connection of `address` (or of anyone) that has idled longest; the caller holds the lock.
bool HttpServer::Impl::closeIdle(const std::string* address, std::vector<std::shared_ptr<Session>>& held) {
    Session* oldest = nullptr;
    for (auto& [raw, weak] : sessions) {
        auto s = weak.lock();
        if (!s) continue;
        // Kept even if the session is skipped below, since dropping a last reference here would
        // call forget() and lock the mutex a second time.
        held.push_back(s);
        if (!s->idle || s->closing || (address && s->group != *address)) continue;
        // The smallest start time has idled longest: of 1000 and 4000, the session with 1000 is
        // closed.
        if (!oldest || s->idleSince < oldest->idleSince) oldest = s.get();
    }
    if (!oldest) return false;
    // Marked at once, under the lock, so that the next call does not pick the same session. The
    // counts drop only when it is destroyed, so with a cap of 10 there may briefly be 11.
    oldest->closing = true;
    auto target = oldest->shared_from_this();
    asio::post(target->stream.get_executor(), [target] { target->close(); });
    return true;
}

void HttpServer::Impl::forget(Session* s, const std::string& address) {
    std::lock_guard lock(mutex);
    sessions.erase(s);
    auto it = perAddress.find(address);
    // The entry goes with the last connection of the group: 3 becomes 2 and stays, 1 becomes 0 and
    // is erased.
    if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
    --total;
}

HttpServer::HttpServer(ServerLimits limits, ServerHooks hooks)
    : impl_(std::make_unique<Impl>(limits, std::move(hooks))) {}

HttpServer::~HttpServer() {
    stop();
    // Work still in the pool uses the hooks and posts to the context, so it must end before the
    // members are destroyed.
    impl_->workers.join();
}

// Returns the port actually bound, so port 0 yields the one the system chose, or -1 on failure.
// Only the first resolved address is tried.
int HttpServer::bind(const std::string& host, int port) {
    beast::error_code ec;
    tcp::resolver resolver(impl_->ioc);
    auto results = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
    if (ec || results.empty()) return -1;
    auto endpoint = results.begin()->endpoint();
    auto& a = impl_->acceptor;
    a.open(endpoint.protocol(), ec);
    // SO_REUSEADDR only: a second process must not be able to bind the same port and take part of the
    // traffic.
    if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(endpoint, ec);
    if (!ec) a.listen(1024, ec);
    if (!ec) a.set_option(tcp::no_delay(true), ec);
    if (ec) {
        // Leaves the acceptor closed, so a later run() returns at once.
        a.close(ec);
        return -1;
    }
    return a.local_endpoint(ec).port();
}

void HttpServer::run() {
    if (!impl_->acceptor.is_open() || impl_->stopping) return;
    // Must come before the context runs: with no work pending, both threads would return
    // immediately.
    impl_->accept();
    impl_->isRunning = true;
    std::thread second([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    second.join();
    impl_->isRunning = false;
}

void HttpServer::stop() {
    // Only the first call does anything, so the destructor may call it again after an explicit
    // stop.
    if (impl_->stopping.exchange(true)) return;
    asio::post(impl_->ioc, [impl = impl_.get()] {
        beast::error_code ec;
        impl->acceptor.close(ec);
        impl->acceptRetry.cancel();
        // The sessions are collected under the lock and closed outside it, each on its own strand,
        // because the last reference to one may go here and its destructor takes the lock.
        std::vector<std::shared_ptr<Session>> open;
        {
            std::lock_guard lock(impl->mutex);
            for (auto& [raw, weak] : impl->sessions)
                if (auto s = weak.lock()) open.push_back(std::move(s));
        }
        for (auto& s : open) asio::post(s->stream.get_executor(), [s] { s->close(); });
    });
}

bool HttpServer::running() const {
    return impl_->isRunning;
}

}  // namespace lumora::http
