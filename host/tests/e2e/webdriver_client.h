// A small W3C WebDriver client over HTTP, enough to drive the desktop window.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace httplib {
class Client;
}

namespace lumora::e2e {

class WebDriverSession {
  public:
    // Creates a session that launches `binary` with `args`; nullopt (with the reason in `error`) on failure.
    static std::unique_ptr<WebDriverSession> start(int driver_port, const std::string& binary,
                                                   const nlohmann::json& args, std::string& error);
    ~WebDriverSession();

    // Runs a script; the result is the "value" member, or an error object {"error": ...}.
    nlohmann::json execute(const std::string& script, const nlohmann::json& args = nlohmann::json::array());
    // Runs a script whose last argument is the completion callback.
    nlohmann::json execute_async(const std::string& script,
                                 const nlohmann::json& args = nlohmann::json::array());
    // The first element matching the CSS selector: its reference, or an error object.
    nlohmann::json find_element(const std::string& css);
    // Element Send Keys; on a file input this sets the file without opening a chooser.
    nlohmann::json send_keys(const nlohmann::json& element, const std::string& text);
    nlohmann::json window_rect();
    nlohmann::json set_window_rect(int width, int height);
    void end();  // deletes the session (closes the window)

  private:
    WebDriverSession(std::unique_ptr<httplib::Client> client, std::string id);
    nlohmann::json call(const char* method, const std::string& path, const nlohmann::json& body);

    std::unique_ptr<httplib::Client> client_;
    std::string id_;
    bool ended_ = false;
};

bool is_error(const nlohmann::json& value);

}  // namespace lumora::e2e
