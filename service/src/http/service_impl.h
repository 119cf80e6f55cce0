#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "domain/backend.h"
#include "domain/captcha.h"
#include "domain/content.h"
#include "domain/dev_identity.h"
#include "domain/rate_limiter.h"
#include "domain/update_check.h"
#include "http/prepared_body.h"
#include "http/service.h"
#include "store/database.h"

namespace lumora::http {

struct Service::Impl {
    ServiceOptions options;
    domain::Content content;
    domain::UpdateManifest manifest;
    std::unique_ptr<store::Database> db;
    std::unique_ptr<domain::Backend> backend;
    domain::CaptchaStore captchas;
    domain::DevIdentityProvider devIdentity;
    domain::RateLimiter signInByClient, signInByName, resetLimiter, captchaLimiter, textCheckLimiter,
        feedbackLimiter;
    PreparedBody recipes, nutrients, ingredients, articles, notifications;
    std::set<std::string> origins;  // filled once the port is known
    httplib::Server server;
    std::atomic<int> port{-1};
    std::atomic<int> listenSocket{-1};

    explicit Impl(ServiceOptions o);
    int64_t now() const { return options.clock(); }

    // Runs a handler; a storage fault becomes a 500 reply and a log line, never a crash.
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    Handler guarded(Handler h);
    // Answers 429 and returns false when `limiter` refuses `key`.
    bool admit(domain::RateLimiter& limiter, const std::string& key, httplib::Response& res);

    void registerCatalogueRoutes();
    void registerAccountRoutes();
    void registerMineRoutes();
    void registerSiteRoutes();
    void registerAdminRoutes();
    void installCors();
};

}  // namespace lumora::http
