#include "http/api.h"
#include "http/service_impl.h"

namespace lumora::http {

// Browsers may call the API only from the origins on the list; the list never holds "*". Requests that carry
// another Origin are refused outright, so a foreign page cannot even send a form-style POST.
bool Service::Impl::applyCors(const Request& req, Response& res) {
    const bool api = req.path.rfind("/api/", 0) == 0;
    const std::string origin = req.get_header_value("Origin");
    const bool allowed = !origin.empty() && origins.count(origin) > 0;
    if (allowed) {
        res.set_header("Access-Control-Allow-Origin", origin);
        res.set_header("Vary", "Origin");
    }
    if (req.method == "OPTIONS") {
        if (!allowed) {
            sendError(res, ApiError{403, "origin_not_allowed", "来源不被允许"});
            return true;
        }
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Product, x-anon-id, If-None-Match");
        res.set_header("Access-Control-Max-Age", "600");
        return true;
    }
    if (api && !origin.empty() && !allowed) {
        sendError(res, ApiError{403, "origin_not_allowed", "来源不被允许"});
        return true;
    }
    return false;
}

}  // namespace lumora::http
