/*
 * Registers the HTTP routes for signing in, syncing and changing an account. The handlers that act
 * on an account check their input first, then call backend and pass its result to sendResult; rate
 * limits are asked in between or, for sync, through a function given to the backend. A failed
 * check ends the handler at once, so later steps can rely on the values. Development identity
 * codes and captchas are issued by one route and redeemed by others through the same object.
 */
#include "http/api.h"
#include "http/service_impl.h"
#include "util/utf8.h"

namespace lumora::http {

namespace {
// Folds only A to Z, so the bytes of other UTF-8 characters stay whole. The result serves as a
// limiter key and is not sent to the backend.
std::string lowerAscii(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
}  // namespace

void Service::Impl::registerAccountRoutes() {
    server.Post(
        "/api/mine/login", guarded([this](const Request& req, Response& res) {
            auto body = parseBody(req, options.bodyLimit);
            if (!body) return sendError(res, body.error());
            // The identifier is optional here and is not passed on, but a malformed one, or a
            // header and body that disagree, still stops the login.
            if (auto id = optionalAnonId(req, &*body); !id) return sendError(res, id.error());
            auto username = textMember(*body, "username", true, 64);
            auto password = textMember(*body, "password", true, 128);
            if (!username) return sendError(res, username.error());
            if (!password) return sendError(res, password.error());
            std::string name = utf8::trim(*username);
            // The name is tested after trimming, so blanks alone count as empty; the password is
            // taken exactly as sent.
            if (name.empty() || password->empty())
                return sendError(res, badRequest("invalid body", "请填写用户名和密码"));
            // Two budgets apply, one per client address and one per name. The address is asked
            // first, and when it is refused the name's limiter is not touched. "Anna" and "ANNA"
            // share one key.
            if (!admit(signInByClient, clientKey(req), res) || !admit(signInByName, lowerAscii(name), res))
                return;
            sendResult(res, backend->loginWithPassword(name, *password));
        }));

    struct PlatformRoute {
        const char* path;
        const char* provider;
    };
    for (auto [path, provider] :
         {PlatformRoute{"/api/mine/wx-web-login", "wx"}, PlatformRoute{"/api/mine/wx-app-login", "wx"},
          PlatformRoute{"/api/mine/wx-login", "wx"}, PlatformRoute{"/api/mine/douyin-login", "dy"},
          PlatformRoute{"/api/mine/douyin-mp-login", "dy"}}) {
        // Each handler keeps its own copy of the provider, because the loop variables are gone
        // when a request arrives.
        std::string prov = provider;
        server.Post(path, guarded([this, prov](const Request& req, Response& res) {
                        auto body = parseBody(req, options.bodyLimit);
                        if (!body) return sendError(res, body.error());
                        auto id = requireAnonId(req, &*body);
                        if (!id) return sendError(res, id.error());
                        auto code = textMember(*body, "code", true, 512);
                        if (!code) return sendError(res, code.error());
                        auto product = textMember(*body, "product", false, 64);
                        if (!product) return sendError(res, product.error());
                        if (auto s = checkProduct(*product); !s) return sendError(res, s.error());
                        const bool wx = prov == "wx";
                        // Comes after the input checks, so a malformed call gets its own error
                        // even where sign-in is off, and before the limiter, so such calls do not
                        // reach it.
                        if (!options.devIdentity) {
                            // Real WeChat and Douyin sign-in needs the platforms' secrets and their servers.
                            return sendError(res, ApiError{409, "not_configured",
                                                           wx ? "微信登录暂未开放" : "抖音登录暂未开放"});
                        }
                        if (!admit(signInByClient, clientKey(req), res)) return;
                        // Codes are issued from this same devIdentity object by
                        // /api/dev/identity/code. An empty result gives one error, whatever the
                        // cause.
                        auto who = devIdentity.redeem(prov, *code, now());
                        if (!who)
                            return sendError(res, badRequest("invalid_auth_code", "授权已失效，请重新登录"));
                        sendResult(res, backend->loginWithPlatform(prov, *who, *id));
                    }));
    }

    server.Get("/api/dev/identity/code", guarded([this](const Request& req, Response& res) {
                   // With development identities off the route answers 404, as if it did not
                   // exist.
                   if (!options.devIdentity) return sendError(res, ApiError{404, "not_found", "接口不存在"});
                   std::string provider = req.get_param_value("provider"), user = req.get_param_value("user");
                   if (provider != "wx" && provider != "dy")
                       return sendError(res, badRequest("invalid provider", "provider 只能是 wx 或 dy"));
                   if (user.empty() || user.size() > 64 || utf8::hasControl(user))
                       return sendError(res, badRequest("invalid user", "user 需为 1-64 字节的文本"));
                   sendJson(res, json{{"ok", true}, {"code", devIdentity.issue(provider, user, now())}});
               }));

    server.Get("/api/mine/sync", guarded([this](const Request& req, Response& res) {
                   auto id = requireAnonId(req, nullptr);
                   if (!id) return sendError(res, id.error());
                   // A read that would create an account row counts against the address's budget of
                   // new accounts, so that scripts cannot fill the database with guessed identifiers.
                   auto reply =
                       backend->sync(*id, [&] { return newAccountLimiter.allow(clientKey(req), now()); });
                   // The limiter runs only if the backend calls the function it was given. A 429
                   // in the reply is taken as that limiter's refusal, hence its waiting time.
                   if (!reply && reply.error().status == 429)
                       res.set_header("Retry-After", std::to_string(newAccountLimiter.retryAfterSeconds()));
                   sendResult(res, reply);
               }));

    server.Post("/api/mine/bind", guarded([this](const Request& req, Response& res) {
                    auto body = parseBody(req, options.bodyLimit);
                    if (!body) return sendError(res, body.error());
                    auto id = requireAnonId(req, &*body);
                    if (!id) return sendError(res, id.error());
                    auto username = textMember(*body, "username", true, 128);
                    auto password = textMember(*body, "password", true, 128);
                    if (!username) return sendError(res, username.error());
                    if (!password) return sendError(res, password.error());
                    // Asked only once the input is well formed, so a call that fails the checks
                    // above does not reach the limiter.
                    if (!admit(signInByClient, clientKey(req), res)) return;
                    sendResult(res, backend->bind(*id, utf8::trim(*username), *password));
                }));

    server.Post("/api/mine/rename", guarded([this](const Request& req, Response& res) {
                    auto body = parseBody(req, options.bodyLimit);
                    if (!body) return sendError(res, body.error());
                    auto id = requireAnonId(req, &*body);
                    if (!id) return sendError(res, id.error());
                    auto username = textMember(*body, "username", true, 128);
                    if (!username) return sendError(res, username.error());
                    sendResult(res, backend->rename(*id, utf8::trim(*username)));
                }));

    server.Post("/api/mine/change-password", guarded([this](const Request& req, Response& res) {
                    auto body = parseBody(req, options.bodyLimit);
                    if (!body) return sendError(res, body.error());
                    auto id = requireAnonId(req, &*body);
                    if (!id) return sendError(res, id.error());
                    auto current = textMember(*body, "currentPwd", true, 128);
                    auto next = textMember(*body, "newPwd", true, 128);
                    if (!current) return sendError(res, current.error());
                    if (!next) return sendError(res, next.error());
                    if (!admit(signInByClient, clientKey(req), res)) return;
                    // Neither password is trimmed, in line with login: a blank at either end is
                    // part of it.
                    sendResult(res, backend->changePassword(*id, *current, *next));
                }));

    server.Get("/api/mine/captcha", guarded([this](const Request& req, Response& res) {
                   if (!admit(captchaLimiter, clientKey(req), res)) return;
                   auto c = captchas.issue(now());
                   // sendJson finds the header already present and adds no second line.
                   res.set_header("Cache-Control", "no-store");
                   sendJson(res, json{{"ok", true}, {"token", c.token}, {"svg", c.svg}});
               }));

    server.Post(
        "/api/mine/reset-password", guarded([this](const Request& req, Response& res) {
            auto body = parseBody(req, options.bodyLimit);
            if (!body) return sendError(res, body.error());
            // The order matters, because the fields are read by index below: 0 username, 1
            // numLast4, 2 newPwd, 3 captchaToken, 4 captchaAnswer. When several are bad, the first
            // in this order is reported.
            Result<std::string> fields[] = {
                textMember(*body, "username", true, 128), textMember(*body, "numLast4", true, 16),
                textMember(*body, "newPwd", true, 128), textMember(*body, "captchaToken", true, 64),
                textMember(*body, "captchaAnswer", true, 16)};
            for (auto& f : fields)
                if (!f) return sendError(res, f.error());
            // The limiter comes before the captcha, so attempts with a wrong answer pass through
            // it as well.
            if (!admit(resetLimiter, clientKey(req), res)) return;
            // The captcha is redeemed before the backend is called, so a refused answer never gets
            // as far as the account. The typed answer is trimmed, the token is not.
            if (!captchas.redeem(*fields[3], utf8::trim(*fields[4]), now()))
                return sendError(res, badRequest("captcha invalid", "图形码错误或已失效，请刷新重试"));
            sendResult(res,
                       backend->resetPassword(utf8::trim(*fields[0]), utf8::trim(*fields[1]), *fields[2]));
        }));
}

}  // namespace lumora::http
