// The page's side of the host bridge (the injected script) and the parsing of its messages.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.h"

namespace lumora {

// A fresh random token per launch; only the injected script knows it.
std::string make_bridge_token();

// The script injected ahead of the page's own scripts. It defines window.__LUMORA_HOST__ and keeps the token
// in its closure, so frames and other documents without the script cannot speak to the host. The object also
// carries `serviceBase`, the remote service's origin this run was started with, so the page's first request
// already goes to the right place.
std::string bridge_script(std::string_view token, std::string_view handler_name,
                          std::string_view service_base);

namespace bridge {
struct Invoke {
    std::string command;
    nlohmann::json args;
};
struct Version {};
struct Notify {
    std::string title;
    std::string body;
};
struct Open {
    std::string target;
};
using Message = std::variant<Invoke, Version, Notify, Open>;
}  // namespace bridge

// Parses a message and checks its token; a message without the right token is refused.
Result<bridge::Message> parse_bridge_message(std::string_view json, std::string_view token);

// What system-shell open accepts: an http or https address, or the path of an existing file or folder.
struct WebAddress {
    std::string url;
};
using OpenTarget = std::variant<WebAddress, std::filesystem::path>;
Result<OpenTarget> classify_open_target(std::string_view target);

// Whether a page address belongs to the app's own origin, e.g. "lumora://app/...".
bool is_app_address(std::string_view uri, std::string_view origin);

}  // namespace lumora
