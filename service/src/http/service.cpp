#include "http/service.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sodium.h>
#include <sys/socket.h>

#include <chrono>
#include <iostream>

#include "http/api.h"
#include "http/service_impl.h"

namespace lumora::http {

namespace {
int64_t systemNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

Service::Impl::Impl(ServiceOptions o)
    : options(std::move(o)),
      captchas(options.fixedCaptchaAnswer),
      signInByClient(options.signInRule.burst, options.signInRule.windowMs),
      signInByName(options.signInRule.burst, options.signInRule.windowMs),
      resetLimiter(options.resetRule.burst, options.resetRule.windowMs),
      captchaLimiter(options.captchaRule.burst, options.captchaRule.windowMs),
      textCheckLimiter(options.textCheckRule.burst, options.textCheckRule.windowMs),
      feedbackLimiter(options.feedbackRule.burst, options.feedbackRule.windowMs) {}

Service::Impl::Handler Service::Impl::guarded(Handler h) {
    return [h = std::move(h)](const httplib::Request& req, httplib::Response& res) {
        try {
            h(req, res);
        } catch (const std::exception& e) {
            std::cerr << "error: " << req.method << " " << req.path << ": " << e.what() << "\n";
            sendError(res, ApiError{500, "server_error", "服务暂时不可用，请稍后重试"});
        }
    };
}

bool Service::Impl::admit(domain::RateLimiter& limiter, const std::string& key, httplib::Response& res) {
    if (limiter.allow(key, now())) return true;
    res.set_header("Retry-After", std::to_string(limiter.retryAfterSeconds()));
    sendError(res, ApiError{429, "rate_limited", "操作太频繁，请稍后再试"});
    return false;
}

std::unique_ptr<Service> Service::create(ServiceOptions options, std::string& error) {
    if (sodium_init() < 0) {
        error = "libsodium could not start";
        return nullptr;
    }
    if (!options.clock) options.clock = systemNowMs;
    if (!options.fixedCaptchaAnswer.empty()) {
        auto answer = domain::checkFixedCaptchaAnswer(options.fixedCaptchaAnswer);
        if (!answer) {
            error = "the fixed picture-code answer must be 1 to 8 of " + domain::captchaAlphabet();
            return nullptr;
        }
        options.fixedCaptchaAnswer = *answer;
    }
    auto impl = std::make_unique<Impl>(std::move(options));
    auto& o = impl->options;

    auto content = domain::loadContent(o.dataDir, error);
    if (!content) return nullptr;
    impl->content = std::move(*content);
    domain::fillOperator(impl->content, o.operatorName, o.operatorContact);
    auto manifest = domain::loadUpdateManifest(
        o.updateManifest.empty() ? o.dataDir + "/update.json" : o.updateManifest, error);
    if (!manifest) return nullptr;
    impl->manifest = std::move(*manifest);

    std::string dbError;
    impl->db = store::Database::open(o.dbPath, dbError);
    if (!impl->db) {
        error = dbError;
        return nullptr;
    }
    if (!dbError.empty()) std::cerr << dbError << "\n";
    if (!store::migrate(*impl->db, error)) return nullptr;

    std::vector<std::string> featureIds;
    for (auto& f : impl->content.features) featureIds.push_back(f["id"].get<std::string>());
    impl->backend =
        std::make_unique<domain::Backend>(*impl->db, o.clock, impl->content.words, std::move(featureIds));

    auto& c = impl->content;
    auto prepare = [](const json& body) {
        return PreparedBody::make(body.dump(-1, ' ', false, json::error_handler_t::replace), kJsonType);
    };
    impl->recipes = prepare(json{{"ok", true}, {"list", c.recipes}, {"stats", c.stats}});
    impl->nutrients = prepare(json{{"ok", true}, {"data", c.nutrients}});
    impl->ingredients = prepare(json{{"ok", true}, {"list", c.ingredients}});
    impl->articles = prepare(json{{"ok", true}, {"articles", c.articles}});
    impl->notifications = prepare(json{{"ok", true}, {"list", c.notifications}});
    // The parsed copies are no longer needed once the replies are prepared.
    c.recipes = json::array();
    c.nutrients = json::object();
    c.ingredients = json::array();

    auto& svr = impl->server;
    int threads = std::max(4, o.threads);
    svr.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    svr.set_payload_max_length(std::max(o.bodyLimit, o.dataBodyLimit));
    // SO_REUSEADDR only: the library's default SO_REUSEPORT would let a second process bind the same port
    // and take part of the traffic. TCP_NODELAY (inherited by accepted sockets) avoids the delayed-ACK stall
    // when headers and body leave in separate writes.
    svr.set_socket_options([raw = impl.get()](socket_t sock) {
        raw->listenSocket = sock;
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    svr.set_keep_alive_max_count(100000);
    svr.set_keep_alive_timeout(5);
    svr.set_read_timeout(15, 0);
    svr.set_write_timeout(15, 0);
    svr.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "no-referrer"}});
    svr.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            switch (res.status) {
                case 404:
                    sendError(res, ApiError{404, "not_found", "接口不存在"});
                    break;
                case 405:
                    sendError(res, ApiError{405, "method_not_allowed", "请求方法不支持"});
                    break;
                case 413:
                    sendError(res, ApiError{413, "body too large", "请求内容过大"});
                    break;
                case 414:
                    sendError(res, ApiError{414, "uri too long", "请求地址过长"});
                    break;
                default:
                    if (res.status >= 500)
                        sendError(res, ApiError{res.status, "server_error", "服务暂时不可用，请稍后重试"});
                    else
                        sendError(res, ApiError{res.status, "bad_request", "请求格式错误"});
            }
            (void)req;
            return httplib::Server::HandlerResponse::Handled;
        }));
    svr.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            std::cerr << "error: " << req.method << " " << req.path << ": " << e.what() << "\n";
        } catch (...) {
        }
        sendError(res, ApiError{500, "server_error", "服务暂时不可用，请稍后重试"});
    });
    if (o.accessLog) {
        // Method, path and status only: bodies and headers may carry passwords and identifiers.
        svr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::cerr << req.remote_addr << " " << req.method << " " << req.path << " " << res.status << "\n";
        });
    }
    impl->installCors();
    impl->registerCatalogueRoutes();
    impl->registerAccountRoutes();
    impl->registerMineRoutes();
    impl->registerAdminRoutes();
    impl->registerSiteRoutes();
    return std::unique_ptr<Service>(new Service(std::move(impl)));
}

Service::Service(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Service::~Service() {
    stop();
}

int Service::bind() {
    auto& o = impl_->options;
    int port = o.port == 0 ? impl_->server.bind_to_any_port(o.host)
                           : (impl_->server.bind_to_port(o.host, o.port) ? o.port : -1);
    if (port <= 0) return -1;
    impl_->port = port;
    // The library listens with a backlog of 5, which drops connection attempts when many clients arrive at
    // once (they then wait a full second to retry); listening again on Linux only raises the backlog.
    if (impl_->listenSocket >= 0) ::listen(impl_->listenSocket, 1024);
    for (auto& origin : o.allowedOrigins)
        if (!origin.empty()) impl_->origins.insert(origin);
    std::string p = std::to_string(port);
    impl_->origins.insert("http://127.0.0.1:" + p);
    impl_->origins.insert("http://localhost:" + p);
    if (o.host != "0.0.0.0" && o.host != "::" && o.host != "127.0.0.1" && o.host != "localhost")
        impl_->origins.insert("http://" + o.host + ":" + p);
    if (!o.siteBase.empty()) impl_->origins.insert(o.siteBase);
    return port;
}

bool Service::run() {
    return impl_->server.listen_after_bind();
}
void Service::stop() {
    if (impl_) impl_->server.stop();
}
void Service::waitUntilReady() const {
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
int Service::port() const {
    return impl_->port;
}

}  // namespace lumora::http
