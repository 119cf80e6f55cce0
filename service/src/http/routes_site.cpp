/*
 * Serves what a browser opens directly: the policy and feedback pages held in memory, the page
 * that ends the Douyin sign-in, and the files of the web edition. The callback page does not use
 * the code it receives; its script posts the code, or an error, to the window that opened or
 * framed it. The last route takes the remaining GET paths, maps them into the web root and answers
 * unknown client-side routes with index.html.
 */
#include <filesystem>

#include "domain/content.h"
#include "domain/ids.h"
#include "http/api.h"
#include "http/service_impl.h"
#include "http/static_files.h"
#include "util/utf8.h"

namespace lumora::http {

namespace {
// JSON that is safe inside an inline script: no "<", ">" or "&" that could close the script element.
std::string scriptJson(const json& value) {
    // The third argument makes dump escape non-ASCII characters, so the loop below sees plain
    // ASCII and can work byte by byte.
    std::string raw = value.dump(-1, ' ', true, json::error_handler_t::replace), out;
    for (char c : raw) {
        if (c == '<')
            out += "\\u003c";
        else if (c == '>')
            out += "\\u003e";
        else if (c == '&')
            out += "\\u0026";
        else
            out.push_back(c);
    }
    return out;
}

std::string callbackPage(const Request& req, const std::set<std::string>& origins, const std::string& nonce) {
    // A value over 512 bytes or with control characters counts as missing, so an overlong code
    // leads to the error message, not to a shortened code.
    auto param = [&](const char* name) {
        std::string v = req.has_param(name) ? req.get_param_value(name) : "";
        return v.size() > 512 || utf8::hasControl(v) ? std::string() : v;
    };
    std::string code = param("code"), state = param("state"), error = param("error");
    // A code wins over an error. Without a code, error=denied gives "denied", and no error at all
    // gives "no_code".
    json message = code.empty() ? json{{"type", "lumora-douyin-error"},
                                       {"error", error.empty() ? "no_code" : error},
                                       {"state", state}}
                                : json{{"type", "lumora-douyin-code"}, {"code", code}, {"state", state}};
    // The script posts once per configured origin. The browser delivers a message only if the
    // receiving window has that origin, so other sites do not get the code.
    json targets = json::array();
    for (auto& o : origins) targets.push_back(o);
    return "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>抖音授权</title>"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"></head>"
           "<body style=\"font-family:sans-serif;text-align:center;padding:48px 16px;color:#444\">"
           "<p>" +
           std::string(code.empty() ? "抖音授权未完成，请关闭后重试。" : "授权完成，正在返回 Lumora…") +
           "</p><script nonce=\"" + nonce + "\">(function(){var m=" + scriptJson(message) +
           ";var o=" + scriptJson(targets) +
           ";var w=window.parent&&window.parent!==window?window.parent:window.opener;"
           "if(!w)return;o.forEach(function(t){try{w.postMessage(m,t)}catch(e){}});})();</script></body></"
           "html>";
}
}  // namespace

void Service::Impl::registerSiteRoutes() {
    const std::string prefix = options.sitePrefix;
    const std::pair<const char*, const char*> pages[] = {
        {"/policy/lumora/terms", "terms"},
        {"/policy/lumora/privacy", "privacy"},
        {"/policy/lumora/minor-statement", "minor-statement"},
        {"/feedback", "feedback"}};
    for (auto [path, page] : pages) {
        // The handler outlives this loop, so it captures its own copy of the name.
        std::string name = page;
        server.Get(prefix + path, guarded([this, name](const Request&, Response& res) {
                       auto it = content.sitePages.find(name);
                       if (it == content.sitePages.end())
                           return sendError(res, ApiError{404, "not_found", "页面不存在"});
                       res.set_header("Cache-Control", "no-cache");
                       res.set_content(it->second, "text/html; charset=utf-8");
                   }));
    }

    server.Get(prefix + "/api/douyin/callback", guarded([this](const Request& req, Response& res) {
                   // One fresh nonce goes into both the header and the script tag. If the two
                   // differed, the browser would refuse to run the script and the code would not
                   // be passed on.
                   std::string nonce = domain::randomToken();
                   res.set_header("Content-Security-Policy", "default-src 'none'; script-src 'nonce-" +
                                                                 nonce + "'; style-src 'unsafe-inline'");
                   res.set_header("Cache-Control", "no-store");
                   res.set_content(callbackPage(req, origins, nonce), "text/html; charset=utf-8");
               }));

    // The web edition: files of the web root, with client-side routes falling back to index.html.
    server.Get(R"(/.*)", guarded([this](const Request& req, Response& res) {
                   // An unknown API path gets a JSON 404, not index.html, which a client expecting
                   // JSON could not read.
                   if (req.path.rfind("/api/", 0) == 0 || options.webRoot.empty())
                       return sendError(res, ApiError{404, "not_found", "接口不存在"});
                   auto file = resolveInsideRoot(options.webRoot, req.path);
                   if (!file) return sendError(res, badRequest("invalid path", "路径不合法"));
                   std::error_code ec;
                   // A directory stands for its index.html. The error_code overloads report a
                   // missing path as false where the others could throw.
                   if (std::filesystem::is_directory(*file, ec)) file = *file + "/index.html";
                   if (!std::filesystem::is_regular_file(*file, ec)) {
                       // Only paths that look like client-side routes fall back to index.html; a
                       // missing script or image stays a 404.
                       if (!isRouteLike(req.path))
                           return sendError(res, ApiError{404, "not_found", "文件不存在"});
                       file = resolveInsideRoot(options.webRoot, "/index.html");
                       if (!file || !std::filesystem::is_regular_file(*file, ec))
                           return sendError(res, ApiError{404, "not_found", "文件不存在"});
                   }
                   auto body = domain::readFile(*file);
                   if (!body) return sendError(res, ApiError{404, "not_found", "文件不存在"});
                   auto stamp = std::filesystem::last_write_time(*file, ec).time_since_epoch().count();
                   // Size and modification time form the tag: a 1200-byte file gives "1200-" and
                   // its time stamp. The file has been read by then, so a match saves the
                   // transfer, not the read.
                   std::string etag =
                       "\"" + std::to_string(body->size()) + "-" + std::to_string(stamp) + "\"";
                   // These headers are set before the comparison so that a 304 carries them as
                   // well.
                   res.set_header("ETag", etag);
                   res.set_header("Cache-Control", cacheControlFor(req.path));
                   res.set_header("Vary", "Accept-Encoding");
                   if (etagMatches(req.get_header_value("If-None-Match"), etag)) {
                       res.status = 304;
                       return;
                   }
                   // The type follows the file actually served, so a route answered with
                   // index.html is sent as HTML, while its caching above follows the requested
                   // path.
                   res.set_content(std::move(*body), contentTypeFor(*file));
               }));
}

}  // namespace lumora::http
