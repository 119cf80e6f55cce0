/*
 * Registers the read-only content endpoints and the update check. The GET routes check the product
 * in the query and then let a prepared body answer, so no reply is built per request. The update
 * check takes its input from a JSON body and compares it with the manifest.
 */
#include "http/api.h"
#include "http/service_impl.h"

namespace lumora::http {

namespace {
// A missing parameter is checked as an empty product, so checkProduct alone decides whether it may
// be left out.
Status productQuery(const Request& req) {
    return checkProduct(req.has_param("product") ? req.get_param_value("product") : "");
}
}  // namespace

void Service::Impl::registerCatalogueRoutes() {
    auto catalogue = [this](const PreparedBody& body) {
        // The handler keeps a reference to the body and runs long after this function returns, so
        // pass an object that outlives the routes, not a temporary.
        return guarded([&body](const Request& req, Response& res) {
            if (auto s = productQuery(req); !s) return sendError(res, s.error());
            body.serve(req, res);
        });
    };
    server.Get("/api/recipes", catalogue(recipes));
    server.Get("/api/nutrients", catalogue(nutrients));
    server.Get("/api/ingredients", catalogue(ingredients));
    server.Get("/api/docs/articles", catalogue(articles));

    server.Get("/api/notifications", guarded([this](const Request& req, Response& res) {
                   if (auto s = productQuery(req); !s) return sendError(res, s.error());
                   // The list is the same for every installation; a given identifier only has to be well
                   // formed.
                   if (auto id = optionalAnonId(req, nullptr); !id) return sendError(res, id.error());
                   notifications.serve(req, res);
               }));

    server.Post("/api/update/check", guarded([this](const Request& req, Response& res) {
                    auto body = parseBody(req, options.bodyLimit);
                    if (!body) return sendError(res, body.error());
                    auto product = textMember(*body, "product", false, 64);
                    auto platform = textMember(*body, "platform", true, 32);
                    auto version = textMember(*body, "currentVersion", true, 64);
                    // The results are tested before any of them is dereferenced below; the first
                    // failure in the order product, platform, version is the one reported.
                    for (auto* r : {&product, &platform, &version})
                        if (!*r) return sendError(res, r->error());
                    if (auto s = checkProduct(*product); !s) return sendError(res, s.error());
                    auto reply =
                        domain::checkForUpdate(manifest, *platform, *version,
                                               domain::systemOfUserAgent(req.get_header_value("User-Agent")));
                    // An empty reply from checkForUpdate is reported to the client as a malformed
                    // version.
                    if (!reply) return sendError(res, badRequest("invalid version", "版本号格式不正确"));
                    sendJson(res, *reply);
                }));
}

}  // namespace lumora::http
