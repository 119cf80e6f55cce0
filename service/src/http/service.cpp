/*
 * Assembles the service from its options and takes a request from the CORS check to the finished
 * reply. create() opens the storage, loads the content, serialises the catalogue replies once and
 * registers the routes; bind() then takes the port and fills in the service's own origins, and
 * run() blocks in the event loop with a sweep thread beside it. Worker threads look up the routes
 * in Impl without a lock, so these must be registered before run(). A failing status left without
 * a body gets its JSON error in finishReply().
 */
#include "http/service.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "http/api.h"
#include "http/service_impl.h"

namespace lumora::http {

namespace {
int64_t systemNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
// Replies that carry no body of their own get the JSON error of their status.
void fillError(Response& res) {
    switch (res.status) {
        case 404:
            return sendError(res, ApiError{404, "not_found", "接口不存在"});
        case 405:
            return sendError(res, ApiError{405, "method_not_allowed", "请求方法不支持"});
        case 413:
            return sendError(res, ApiError{413, "body too large", "请求内容过大"});
        case 414:
            return sendError(res, ApiError{414, "uri too long", "请求地址过长"});
        case 415:
            return sendError(res, ApiError{415, "unsupported media type", "请求内容的编码不支持"});
        case 431:
            return sendError(res, ApiError{431, "header too large", "请求头过大"});
        default:
            // Other statuses keep their number and share a text by class: 503 is sent as 503 with
            // "server_error", 400 or 409 with "bad_request".
            if (res.status >= 500)
                return sendError(res, ApiError{res.status, "server_error", "服务暂时不可用，请稍后重试"});
            sendError(res, ApiError{res.status, "bad_request", "请求格式错误"});
    }
}
}  // namespace

// The path is compared as plain text, so "/.*" is the one pattern that works; registering a path
// twice replaces the first handler.
void Routes::Get(const std::string& path, Handler h) {
    if (path == "/.*")
        otherGets = std::move(h);
    else
        get[path] = std::move(h);
}

void Routes::Post(const std::string& path, Handler h) {
    post[path] = std::move(h);
}

// Anything but a POST to a registered path gets 0, so a body for an unknown route is ruled out
// from the head alone. With the defaults, /api/mine/data may carry 4 << 20 = 4194304 bytes and the
// other POST routes 1 << 20 = 1048576.
size_t Service::Impl::bodyLimit(const Request& req) const {
    if (req.method != "POST" || !server.post.count(req.path)) return 0;
    return req.path == "/api/mine/data" ? options.dataBodyLimit : options.bodyLimit;
}

void Service::Impl::handle(const Request& req, Response& res) {
    // Set before anything can return or throw, so the 429, 404 and 500 replies made below carry
    // these headers too.
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    try {
        if (!applyCors(req, res)) {
            const Handler* h = nullptr;
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            // GETs outside /api/ spend no budget here.
            if ((req.method == "GET" || req.method == "HEAD") && req.path.rfind("/api/", 0) == 0) {
                // Reads are limited per client address like the writes; those that name an installation
                // more tightly, as guessing identifiers goes through them.
                const bool named = req.has_header("x-anon-id") || req.has_param("anonId") ||
                                   req.path.rfind("/api/mine/", 0) == 0;
                // A read is charged to one of the two budgets, not both. On refusal admit() has
                // already written the reply, but this early return must still pass through
                // finishReply() for the log line.
                if (!admit(named ? readLimiter : catalogueLimiter, clientKey(req), res))
                    return finishReply(req, res);
            }
            if (req.method == "GET" || req.method == "HEAD") {
                auto it = server.get.find(req.path);
                // An exact path wins over the catch-all. An empty otherGets tests false and leaves
                // h null, which ends as a 404 below.
                h = it != server.get.end() ? &it->second : server.otherGets ? &server.otherGets : nullptr;
            } else if (req.method == "POST") {
                auto it = server.post.find(req.path);
                if (it != server.post.end()) h = &it->second;
            } else {
                res.status = 405;
            }
            // Status -1 means that nothing has set one yet. POST to an unknown path thus becomes
            // 404, while the 405 set above for a PUT stays.
            if (h)
                (*h)(req, res);
            else if (res.status == -1)
                res.status = 404;
        }
    } catch (const std::exception& e) {
        std::cerr << "error: " << req.method << " " << req.path << ": " << e.what() << "\n";
        // The handler may have thrown with half a body written. Emptying it lets finishReply() put
        // the JSON error there; the exception text goes to the log only.
        res.body.clear();
        res.status = 500;
    }
    finishReply(req, res);
}

void Service::Impl::finishReply(const Request& req, Response& res) const {
    // The default comes first: a handler that wrote a body and no status ends as 200 and skips the
    // error text. A failing reply that has its own body keeps it.
    if (res.status == -1) res.status = 200;
    if (res.status >= 400 && res.body.empty()) fillError(res);
    // Method, path and status only: bodies and headers may carry passwords and identifiers.
    if (options.accessLog)
        std::cerr << req.remote_addr << " " << req.method << " " << req.path << " " << res.status << "\n";
}

// Runs on the thread started by run(), and sweeps once at the start before it first waits. An age
// of 30 days gives a quarter of 7.5 days, cut to 60000 ms; 8000 ms gives 2000; 400 ms gives 100,
// raised to 200.
void Service::Impl::sweepUnusedAccounts() {
    // Every minute, or every quarter of the age when that is shorter, so a row outlives its age by little.
    const auto every =
        std::chrono::milliseconds(std::clamp<int64_t>(options.unusedAccountExpiryMs / 4, 200, 60'000));
    std::unique_lock lock(sweepMutex);
    while (!sweepStop) {
        // The mutex is free during the database work, so run() can set sweepStop without waiting
        // for a sweep to finish.
        lock.unlock();
        try {
            backend->sweepUnused();
            storage->shared().prune(now());
            localState.prune(now());
        } catch (const std::exception& e) {
            std::cerr << "error: removing unused accounts: " << e.what() << "\n";
        }
        lock.lock();
        // The predicate is tested before sleeping, so a stop requested during the sweep is noticed
        // at once, and a spurious wake-up does not start a sweep early.
        sweepWake.wait_for(lock, every, [this] { return sweepStop; });
    }
}

// Members are initialised in the order the class declares them, not the order written here.
// options, storage and localState must stay declared before the captchas and limiters that are
// built from them. backend and http stay null until create() fills them.
Service::Impl::Impl(ServiceOptions o, std::unique_ptr<store::Storage> s)
    : options(std::move(o)),
      storage(std::move(s)),
      captchas(storage->shared(), options.fixedCaptchaAnswer),
      devIdentity(storage->shared()),
      signInByClient(storage->shared(), "sign-in", options.signInRule.burst, options.signInRule.windowMs),
      signInByName(storage->shared(), "sign-in-name", options.signInRule.burst, options.signInRule.windowMs),
      resetLimiter(storage->shared(), "reset", options.resetRule.burst, options.resetRule.windowMs),
      captchaLimiter(storage->shared(), "captcha", options.captchaRule.burst, options.captchaRule.windowMs),
      textCheckLimiter(storage->shared(), "text-check", options.textCheckRule.burst,
                       options.textCheckRule.windowMs),
      feedbackLimiter(storage->shared(), "feedback", options.feedbackRule.burst,
                      options.feedbackRule.windowMs),
      readLimiter(localState, "read", options.readRule.burst, options.readRule.windowMs),
      catalogueLimiter(localState, "catalogue", options.catalogueRule.burst, options.catalogueRule.windowMs),
      newAccountLimiter(storage->shared(), "new-account", options.newAccountRule.burst,
                        options.newAccountRule.windowMs) {}

// The returned wrapper owns the handler and answers the exception itself, so the catch in handle()
// is not reached for it.
Handler Service::Impl::guarded(Handler h) {
    return [h = std::move(h)](const Request& req, Response& res) {
        try {
            h(req, res);
        } catch (const std::exception& e) {
            std::cerr << "error: " << req.method << " " << req.path << ": " << e.what() << "\n";
            sendError(res, ApiError{500, "server_error", "服务暂时不可用，请稍后重试"});
        }
    };
}

// Time comes from options.clock, so a clock supplied by the caller also drives the limits. After
// false the reply is complete and the caller should only return.
bool Service::Impl::admit(domain::RateLimiter& limiter, const std::string& key, Response& res) {
    if (limiter.allow(key, now())) return true;
    res.set_header("Retry-After", std::to_string(limiter.retryAfterSeconds()));
    sendError(res, ApiError{429, "rate_limited", "操作太频繁，请稍后再试"});
    return false;
}

// Each checked failure returns null with a message in error, and unique_ptr ownership releases
// what was opened so far. No port is taken until bind().
std::unique_ptr<Service> Service::create(ServiceOptions options, std::string& error) {
    // sodium_init() returns 1 when it has already run, so a second Service in one process passes;
    // only a negative value is a failure.
    if (sodium_init() < 0) {
        error = "libsodium could not start";
        return nullptr;
    }
    // Must precede the construction of Impl and Backend: now() calls the clock unchecked, and
    // calling an empty std::function throws.
    if (!options.clock) options.clock = systemNowMs;
    if (!options.fixedCaptchaAnswer.empty()) {
        auto answer = domain::checkFixedCaptchaAnswer(options.fixedCaptchaAnswer);
        if (!answer) {
            error = "the fixed picture-code answer must be 1 to 8 of " + domain::captchaAlphabet();
            return nullptr;
        }
        options.fixedCaptchaAnswer = *answer;
    }
    store::StorageOptions storageOptions;
    storageOptions.readConnections = options.threads;
    // A database address wins over the file path when both are set.
    auto storage = store::openStorage(options.database.empty() ? options.dbPath : options.database,
                                      storageOptions, error);
    if (!storage) return nullptr;
    auto impl = std::make_unique<Impl>(std::move(options), std::move(storage));
    // options has been moved from; from here on the settings are read through o.
    auto& o = impl->options;

    auto content = domain::loadContent(o.dataDir, error);
    if (!content) return nullptr;
    impl->content = std::move(*content);
    // Has to run before the replies are serialised below, as later changes to the content would
    // not reach them.
    domain::fillOperator(impl->content, o.operatorName, o.operatorContact);
    auto manifest = domain::loadUpdateManifest(
        o.updateManifest.empty() ? o.dataDir + "/update.json" : o.updateManifest, error);
    if (!manifest) return nullptr;
    impl->manifest = std::move(*manifest);

    std::vector<std::string> featureIds;
    for (auto& f : impl->content.features) featureIds.push_back(f["id"].get<std::string>());
    impl->backend = std::make_unique<domain::Backend>(*impl->storage, o.clock, impl->content.words,
                                                      std::move(featureIds));
    impl->backend->setUnusedExpiry(o.unusedAccountExpiryMs);

    auto& c = impl->content;
    // Compact output with UTF-8 left unescaped. The replace handler turns invalid UTF-8 into
    // U+FFFD, where the default would throw and stop the start-up.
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

    ServerLimits limits;
    limits.maxConnections = o.maxConnections;
    limits.maxConnectionsPerAddress = o.maxConnectionsPerAddress;
    limits.headerTimeoutSec = o.headerTimeoutSec;
    limits.bodyTimeoutSec = o.bodyTimeoutSec;
    limits.idleTimeoutSec = o.idleTimeoutSec;
    // At least 4 workers run even when fewer threads are asked for: threads = 1 gives 4 workers,
    // while readConnections stays at 1.
    limits.workerThreads = std::max(4, o.threads);
    limits.inflateRatio = o.inflateRatio;
    // The hooks keep a plain pointer because std::function needs copyable captures. It stays
    // valid: Impl owns the server, and moving the unique_ptr into Service does not move the
    // object.
    auto* raw = impl.get();
    impl->http = std::make_unique<HttpServer>(
        limits, ServerHooks{[raw](const Request& req) { return raw->bodyLimit(req); },
                            [raw](const Request& req, Response& res) { raw->handle(req, res); },
                            [](Response& res, int status) {
                                // The status goes first because fillError() picks the text by it.
                                res.status = status;
                                fillError(res);
                            }});
    impl->registerCatalogueRoutes();
    impl->registerAccountRoutes();
    impl->registerMineRoutes();
    impl->registerAdminRoutes();
    impl->registerSiteRoutes();
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<Service>(new Service(std::move(impl)));
}

Service::Service(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Service::~Service() {
    stop();
}

int Service::bind() {
    auto& o = impl_->options;
    int port = impl_->http->bind(o.host, o.port);
    // The stored port stays -1 on failure, which makes run() return false.
    if (port <= 0) return -1;
    impl_->port = port;
    for (auto& origin : o.allowedOrigins)
        if (!origin.empty()) impl_->origins.insert(origin);
    std::string p = std::to_string(port);
    impl_->origins.insert("http://127.0.0.1:" + p);
    impl_->origins.insert("http://localhost:" + p);
    // Wildcard addresses are not an origin a page is loaded from, and the two loopback names are
    // already in the set.
    if (o.host != "0.0.0.0" && o.host != "::" && o.host != "127.0.0.1" && o.host != "localhost")
        impl_->origins.insert("http://" + o.host + ":" + p);
    if (!o.siteBase.empty()) impl_->origins.insert(o.siteBase);
    return port;
}

bool Service::run() {
    if (impl_->port < 0) return false;
    std::thread sweeper([this] { impl_->sweepUnusedAccounts(); });
    impl_->http->run();
    {
        // Changing the flag under the mutex keeps the sweeper from missing the wake-up between its
        // test and its sleep.
        std::lock_guard lock(impl_->sweepMutex);
        impl_->sweepStop = true;
    }
    impl_->sweepWake.notify_all();
    // Waits for a sweep in progress; destroying a thread that is still joinable would terminate
    // the process.
    sweeper.join();
    return true;
}
// Only tells the event loop to end. The sweep thread is stopped by run() once the loop has
// returned.
void Service::stop() {
    if (impl_) impl_->http->stop();
}
// Gives up silently after 5000 waits of 2 ms, about 10 seconds, so returning does not prove that
// the loop runs.
void Service::waitUntilReady() const {
    // Connections queue on the listening socket from bind() on; this only waits for the loop to start.
    for (int i = 0; i < 5000 && !impl_->http->running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
int Service::port() const {
    return impl_->port;
}

}  // namespace lumora::http
