#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "domain/backend.h"
#include "domain/captcha.h"
#include "domain/content.h"
#include "domain/dev_identity.h"
#include "domain/rate_limiter.h"
#include "domain/update_check.h"
#include "http/message.h"
#include "http/prepared_body.h"
#include "http/server.h"
#include "http/service.h"
#include "store/memory_state.h"
#include "store/storage.h"

namespace lumora::http {

using Handler = std::function<void(const Request&, Response&)>;

// The routes by method and exact path; "/.*" registers the handler of every other GET.
struct Routes {
    std::map<std::string, Handler> get, post;
    Handler otherGets;
    void Get(const std::string& path, Handler h);
    void Post(const std::string& path, Handler h);
};

struct Service::Impl {
    ServiceOptions options;
    domain::Content content;
    domain::UpdateManifest manifest;
    std::unique_ptr<store::Storage> storage;
    // Budgets of the high-volume read limits: per instance, as a database round trip per catalogue read
    // would cost more than the limit saves. Every other budget lives in the storage's shared state.
    store::MemorySharedState localState;
    std::unique_ptr<domain::Backend> backend;
    domain::CaptchaStore captchas;
    domain::DevIdentityProvider devIdentity;
    domain::RateLimiter signInByClient, signInByName, resetLimiter, captchaLimiter, textCheckLimiter,
        feedbackLimiter, readLimiter, catalogueLimiter, newAccountLimiter;
    PreparedBody recipes, nutrients, ingredients, articles, notifications;
    std::set<std::string> origins;  // filled once the port is known
    Routes server;
    std::unique_ptr<HttpServer> http;
    std::atomic<int> port{-1};
    // Removes account rows that reads created and nothing wrote, and expired shared state, while the service
    // runs.
    std::mutex sweepMutex;
    std::condition_variable sweepWake;
    bool sweepStop = false;
    void sweepUnusedAccounts();

    Impl(ServiceOptions o, std::unique_ptr<store::Storage> s);
    int64_t now() const { return options.clock(); }

    // Runs a handler; a storage fault becomes a 500 reply and a log line, never a crash.
    Handler guarded(Handler h);
    // Answers 429 and returns false when `limiter` refuses `key`.
    bool admit(domain::RateLimiter& limiter, const std::string& key, Response& res);

    void registerCatalogueRoutes();
    void registerAccountRoutes();
    void registerMineRoutes();
    void registerSiteRoutes();
    void registerAdminRoutes();
    // Answers preflights and refuses foreign origins; true when the request is answered.
    bool applyCors(const Request& req, Response& res);
    // The whole path of a request through CORS, the routes and the error replies.
    void handle(const Request& req, Response& res);
    size_t bodyLimit(const Request& req) const;
    // Default status, JSON error body and access log line of a reply.
    void finishReply(const Request& req, Response& res) const;
};

}  // namespace lumora::http
