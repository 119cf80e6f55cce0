/*
 * Registers the endpoints that act for one anonymous identifier: sharing, invitations, feedback,
 * profile, stored data, votes and account deletion. The handlers share one pattern: parse the body
 * if there is one, check the identifier, check the members, then call the backend and send its
 * result. The first failed check sends its error and returns, so the backend sees only input that
 * passed. Two endpoints also ask a rate limiter, after the checks, so that a malformed request
 * does not use up the client's allowance.
 */
#include "http/api.h"
#include "http/service_impl.h"

namespace lumora::http {

void Service::Impl::registerMineRoutes() {
    // POST calls that only name the identifier: {anonId} → backend action.
    using Action = std::function<Result<json>(const std::string&)>;
    // Builds a handler around one backend call. The action is captured by value, since the handler
    // outlives both this function and the temporary lambda passed in.
    auto simple = [this](Action action) {
        return guarded([this, action](const Request& req, Response& res) {
            auto body = parseBody(req, options.bodyLimit);
            if (!body) return sendError(res, body.error());
            // The parsed body is handed over as well, so the identifier may be found there; the
            // GET routes pass nullptr because they have no body.
            auto id = requireAnonId(req, &*body);
            if (!id) return sendError(res, id.error());
            sendResult(res, action(*id));
        });
    };
    server.Post("/api/mine/share", simple([this](const std::string& id) { return backend->share(id); }));
    server.Post("/api/mine/review",
                simple([this](const std::string& id) { return backend->storeReview(id); }));

    server.Post("/api/mine/invite", guarded([this](const Request& req, Response& res) {
                    // Does not use the helper above, because the action needs a second member, the
                    // code, besides the identifier.
                    auto body = parseBody(req, options.bodyLimit);
                    if (!body) return sendError(res, body.error());
                    auto id = requireAnonId(req, &*body);
                    if (!id) return sendError(res, id.error());
                    auto code = textMember(*body, "code", true, 64);
                    if (!code) return sendError(res, code.error());
                    sendResult(res, backend->invite(*id, *code));
                }));

    server.Get("/api/mine/feedback/last", guarded([this](const Request& req, Response& res) {
                   auto id = requireAnonId(req, nullptr);
                   if (!id) return sendError(res, id.error());
                   sendResult(res, backend->lastFeedback(*id));
               }));

    server.Post(
        "/api/feedback", guarded([this](const Request& req, Response& res) {
            auto body = parseBody(req, options.bodyLimit);
            if (!body) return sendError(res, body.error());
            // Feedback may come without an identifier; an error here means that one was given and
            // is not acceptable.
            auto id = optionalAnonId(req, &*body);
            if (!id) return sendError(res, id.error());
            // The positions matter below: 0 content, 1 type, 2 contact, 3 productSlug, 4 product.
            // A missing type becomes "suggest".
            Result<std::string> fields[] = {
                textMember(*body, "content", true, 8000), textMember(*body, "type", false, 32, "suggest"),
                textMember(*body, "contact", false, 800), textMember(*body, "productSlug", false, 64),
                textMember(*body, "product", false, 64)};
            for (auto& f : fields)
                if (!f) return sendError(res, f.error());
            // productSlug wins when it is not empty. With productSlug "" and product "x", "x" is
            // checked; with "a" and "x", "a" is checked and "x" is ignored.
            std::string product = fields[3]->empty() ? *fields[4] : *fields[3];
            if (auto s = checkProduct(product); !s) return sendError(res, s.error());
            // A refusal is answered through res inside admit, so nothing more may be sent here.
            if (!admit(feedbackLimiter, clientKey(req), res)) return;
            // The arguments are not in array order: type goes before content. The product sent by
            // the client only had to pass the check; the backend is given the fixed name.
            sendResult(res, backend->submitFeedback(*id, *fields[1], *fields[0], *fields[2], "lumora"));
        }));

    server.Post("/api/mine/profile", guarded([this](const Request& req, Response& res) {
                    auto body = parseBody(req, options.bodyLimit);
                    if (!body) return sendError(res, body.error());
                    auto id = requireAnonId(req, &*body);
                    if (!id) return sendError(res, id.error());
                    auto logo = textMember(*body, "logo", false, 8192);
                    auto title = textMember(*body, "title", false, 64);
                    auto product = textMember(*body, "product", false, 64);
                    for (auto* f : {&logo, &title, &product})
                        if (!*f) return sendError(res, f->error());
                    // The product is only a condition for going on; saveProfile receives the logo
                    // and the title, not the product.
                    if (auto s = checkProduct(*product); !s) return sendError(res, s.error());
                    sendResult(res, backend->saveProfile(*id, *logo, *title));
                }));

    server.Post(
        "/api/mine/data", guarded([this](const Request& req, Response& res) {
            // Uses its own body limit, separate from the one of the other routes here. A limit set
            // for this path in the server's bodyLimit hook has to agree with it, since the server
            // cuts off larger bodies first.
            auto body = parseBody(req, options.dataBodyLimit);
            if (!body) return sendError(res, body.error());
            auto id = requireAnonId(req, &*body);
            if (!id) return sendError(res, id.error());
            auto kind = textMember(*body, "kind", true, 64);
            auto product = textMember(*body, "product", false, 64);
            if (!kind) return sendError(res, kind.error());
            if (!product) return sendError(res, product.error());
            if (auto s = checkProduct(*product); !s) return sendError(res, s.error());
            // Only the presence of the member is tested, so {"data": null} is accepted and stored
            // as the text null. The test must stay before the [] below, which would add a missing
            // member as null.
            if (!body->contains("data")) return sendError(res, badRequest("invalid body", "缺少字段 data"));
            // The value is stored as compact JSON text. Bytes that are not valid UTF-8 become
            // replacement characters; with the default handler, dump would throw on them.
            sendResult(res,
                       backend->saveCloudData(
                           *id, *kind, (*body)["data"].dump(-1, ' ', false, json::error_handler_t::replace)));
        }));

    server.Get("/api/mine/data", guarded([this](const Request& req, Response& res) {
                   auto id = requireAnonId(req, nullptr);
                   if (!id) return sendError(res, id.error());
                   // Set before the backend is asked, so its error replies are kept out of caches
                   // too.
                   res.set_header("Cache-Control", "no-store");
                   sendResult(res, backend->cloudData(*id, req.get_param_value("kind")));
               }));

    server.Post("/api/mine/text-censor", guarded([this](const Request& req, Response& res) {
                    auto body = parseBody(req, options.bodyLimit);
                    if (!body) return sendError(res, body.error());
                    // The identifier is only checked for its form; its value plays no part in the
                    // answer.
                    if (auto id = optionalAnonId(req, &*body); !id) return sendError(res, id.error());
                    auto text = textMember(*body, "text", true, 16384);
                    if (!text) return sendError(res, text.error());
                    // The limiter stands before the word scan, so a refused request does not cost
                    // a pass over the text.
                    if (!admit(textCheckLimiter, clientKey(req), res)) return;
                    sendJson(res, json{{"ok", true}, {"hit", content.words.hits(*text)}});
                }));

    server.Get("/api/mine/features", guarded([this](const Request& req, Response& res) {
                   // The client sends no identity here; when one is given, today's votes of that identifier
                   // are marked.
                   auto id = optionalAnonId(req, nullptr);
                   if (!id) return sendError(res, id.error());
                   // The identifier is optional here but required for voting below, where the vote
                   // has to belong to someone.
                   sendResult(res, backend->features(*id));
               }));

    server.Post("/api/mine/features/vote", guarded([this](const Request& req, Response& res) {
                    auto body = parseBody(req, options.bodyLimit);
                    if (!body) return sendError(res, body.error());
                    auto id = requireAnonId(req, &*body);
                    if (!id) return sendError(res, id.error());
                    auto feature = textMember(*body, "featureId", true, 64);
                    if (!feature) return sendError(res, feature.error());
                    sendResult(res, backend->vote(*id, *feature));
                }));

    server.Post("/api/mine/set-personalize", guarded([this](const Request& req, Response& res) {
                    auto body = parseBody(req, options.bodyLimit);
                    if (!body) return sendError(res, body.error());
                    auto id = requireAnonId(req, &*body);
                    if (!id) return sendError(res, id.error());
                    auto it = body->find("personalRec");
                    // Only true or false will do: 1 and "true" are refused. The type must be
                    // tested before get<bool>, which throws on other types.
                    if (it == body->end() || !it->is_boolean())
                        return sendError(res, badRequest("invalid body", "字段 personalRec 应为布尔值"));
                    sendResult(res, backend->setPersonalize(*id, it->get<bool>()));
                }));

    server.Post("/api/mine/delete-account", guarded([this](const Request& req, Response& res) {
                    auto body = parseBody(req, options.bodyLimit);
                    if (!body) return sendError(res, body.error());
                    auto id = requireAnonId(req, &*body);
                    if (!id) return sendError(res, id.error());
                    // The user name may be left out; it is passed on as it came, and the backend
                    // decides what it means for the deletion.
                    auto username = textMember(*body, "username", false, 128);
                    if (!username) return sendError(res, username.error());
                    sendResult(res, backend->deleteAccount(*id, *username));
                }));
}

}  // namespace lumora::http
