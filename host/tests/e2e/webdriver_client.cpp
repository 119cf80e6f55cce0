#include "webdriver_client.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace lumora::e2e {

namespace {

nlohmann::json parse_value(const httplib::Result& result) {
    if (!result) return {{"error", "no answer from the driver: " + httplib::to_string(result.error())}};
    auto body = nlohmann::json::parse(result->body, nullptr, false);
    if (body.is_discarded() || !body.contains("value"))
        return {{"error", "malformed answer: " + result->body}};
    return body["value"];
}

}  // namespace

bool is_error(const nlohmann::json& value) {
    return value.is_object() && value.contains("error");
}

WebDriverSession::WebDriverSession(std::unique_ptr<httplib::Client> client, std::string id)
    : client_(std::move(client)), id_(std::move(id)) {}

WebDriverSession::~WebDriverSession() {
    end();
}

std::unique_ptr<WebDriverSession> WebDriverSession::start(int driver_port, const std::string& binary,
                                                          const nlohmann::json& args, std::string& error) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", driver_port);
    client->set_read_timeout(std::chrono::seconds(90));
    client->set_connection_timeout(std::chrono::seconds(2));
    // The driver needs a moment to listen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool listening = false;
    while (!listening && std::chrono::steady_clock::now() < deadline) {
        auto status = client->Get("/status");
        listening = status && status->status == 200;
        if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!listening) {
        error = "WebKitWebDriver did not answer on port " + std::to_string(driver_port);
        return nullptr;
    }
    const nlohmann::json body = {
        {"capabilities",
         {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", args}}}}}}}};
    auto value = parse_value(client->Post("/session", body.dump(), "application/json"));
    if (is_error(value) || !value.contains("sessionId")) {
        error = value.dump();
        return nullptr;
    }
    return std::unique_ptr<WebDriverSession>(new WebDriverSession(std::move(client), value["sessionId"]));
}

nlohmann::json WebDriverSession::call(const char* method, const std::string& path,
                                      const nlohmann::json& body) {
    const std::string url = "/session/" + id_ + path;
    if (std::string(method) == "GET") return parse_value(client_->Get(url));
    if (std::string(method) == "DELETE") return parse_value(client_->Delete(url));
    return parse_value(client_->Post(url, body.dump(), "application/json"));
}

nlohmann::json WebDriverSession::execute(const std::string& script, const nlohmann::json& args) {
    return call("POST", "/execute/sync", {{"script", script}, {"args", args}});
}

nlohmann::json WebDriverSession::execute_async(const std::string& script, const nlohmann::json& args) {
    return call("POST", "/execute/async", {{"script", script}, {"args", args}});
}

nlohmann::json WebDriverSession::find_element(const std::string& css) {
    return call("POST", "/element", {{"using", "css selector"}, {"value", css}});
}

nlohmann::json WebDriverSession::send_keys(const nlohmann::json& element, const std::string& text) {
    static const char* const kElementKey = "element-6066-11e4-a52e-4f735466cecf";
    if (!element.is_object() || !element.contains(kElementKey) || !element[kElementKey].is_string())
        return {{"error", "not an element reference: " + element.dump()}};
    return call("POST", "/element/" + element[kElementKey].get<std::string>() + "/value", {{"text", text}});
}

nlohmann::json WebDriverSession::window_rect() {
    return call("GET", "/window/rect", nullptr);
}

nlohmann::json WebDriverSession::set_window_rect(int width, int height) {
    return call("POST", "/window/rect", {{"width", width}, {"height", height}});
}

void WebDriverSession::end() {
    if (ended_) return;
    ended_ = true;
    client_->Delete("/session/" + id_);
}

}  // namespace lumora::e2e
