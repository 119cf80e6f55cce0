/*
 * Builds the script that gives the page its host object and checks what comes back from it. The
 * token is written into the script, which adds it to each message, and parse_bridge_message
 * compares it before looking at the kind of request. An accepted message becomes one alternative
 * of a variant, so the caller dispatches on a type and not on text. The checks for page addresses
 * and open targets are here too.
 */
#include "core/bridge.h"

#include <sodium.h>

#include <algorithm>
#include <system_error>

namespace lumora {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
        return p == ((t >= 'A' && t <= 'Z') ? static_cast<char>(t + 32) : t);
    });
}

// The sizes are compared first because sodium_memcmp reads the same number of bytes from both
// sides. Its running time does not reveal where the bytes differ.
bool tokens_equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A member that is missing or not a text reads as empty, so a notification without a title still
// goes through.
std::string text_member(const nlohmann::json& message, const char* name) {
    const auto it = message.find(name);
    return (it != message.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

}  // namespace

std::string make_bridge_token() {
    // An empty token signals that libsodium could not start; parse_bridge_message refuses every
    // message when its token is empty.
    if (sodium_init() < 0) return {};
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // Two hex digits per byte and the closing NUL: 32 bytes need 65 characters.
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

std::string bridge_script(std::string_view token, std::string_view handler_name,
                          std::string_view service_base) {
    // Dumping as JSON makes each value a quoted, escaped literal, so a quote inside it cannot end
    // the string in the script.
    const nlohmann::json token_literal = std::string(token);
    const nlohmann::json handler_literal = std::string(handler_name);
    const nlohmann::json service_literal = std::string(service_base);
    // The guard at the top returns early inside a frame or when the object is already defined. The
    // host object is frozen and its window property is not writable, so later page code cannot
    // swap its methods. invoke and version return a promise that rejects with plain text, while
    // notify and open drop failures.
    std::string script = R"JS((() => {
  "use strict";
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, "__LUMORA_HOST__")) return;
  const token = @TOKEN@;
  const channel = window.webkit.messageHandlers[@HANDLER@];
  const asText = (error) =>
    typeof error === "string" ? error : error && typeof error.message === "string" ? error.message : String(error);
  const send = (message) => {
    try {
      return channel.postMessage(Object.assign({ token }, message)).catch((error) => Promise.reject(asText(error)));
    } catch (error) {
      return Promise.reject(asText(error));
    }
  };
  const host = Object.freeze({
    serviceBase: @SERVICE@,
    invoke(command, args) {
      return send({ kind: "invoke", command: String(command), args: args === undefined ? {} : args });
    },
    version() {
      return send({ kind: "version" });
    },
    notify(notification) {
      const n = notification || {};
      send({ kind: "notify", title: String(n.title ?? ""), body: String(n.body ?? "") }).catch(() => {});
    },
    open(target) {
      send({ kind: "open", target: String(target) }).catch(() => {});
    },
  });
  Object.defineProperty(window, "__LUMORA_HOST__", { value: host, enumerable: true });
})();
)JS";
    auto replace = [&](std::string_view marker, const std::string& value) {
        // Replaces the first match only. The marker has to be present, as std::string::replace
        // throws when find() returns npos.
        script.replace(script.find(marker), marker.size(), value);
    };
    // Last marker first: a value never lands ahead of a marker still to be replaced.
    replace("@SERVICE@", service_literal.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    replace("@HANDLER@", handler_literal.dump());
    replace("@TOKEN@", token_literal.dump());
    return script;
}

Result<bridge::Message> parse_bridge_message(std::string_view json, std::string_view token) {
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value to
    // test.
    const auto message = nlohmann::json::parse(json, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return Error{"refused: malformed message"};
    // Comes before the kind is read, so a sender without the token gets the same answer whatever
    // it asks for.
    if (token.empty() || !tokens_equal(text_member(message, "token"), token)) return Error{"refused"};
    const auto kind = text_member(message, "kind");
    if (kind == "invoke") {
        const auto command = message.find("command");
        if (command == message.end() || !command->is_string()) return Error{"invoke needs a command name"};
        // The arguments may be any JSON value at this point and default to an empty object;
        // text_argument checks their shape later.
        const auto args = message.find("args");
        return bridge::Message{bridge::Invoke{command->get<std::string>(),
                                              args == message.end() ? nlohmann::json::object() : *args}};
    }
    if (kind == "version") return bridge::Message{bridge::Version{}};
    if (kind == "notify")
        return bridge::Message{bridge::Notify{text_member(message, "title"), text_member(message, "body")}};
    if (kind == "open") return bridge::Message{bridge::Open{text_member(message, "target")}};
    return Error{"unknown bridge request"};
}

Result<OpenTarget> classify_open_target(std::string_view target) {
    // The cast matters where char is signed: bytes of non-ASCII UTF-8 text would be negative there
    // and count as control characters.
    const bool has_control = std::any_of(target.begin(), target.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (target.empty() || has_control) return Error{"cannot open an empty or malformed target"};
    if (starts_with_ignoring_case(target, "http://") || starts_with_ignoring_case(target, "https://")) {
        if (target.find(' ') != std::string_view::npos) return Error{"cannot open a malformed address"};
        return OpenTarget{WebAddress{std::string(target)}};
    }
    const std::filesystem::path path{std::string(target)};
    std::error_code ec;
    if (path.is_absolute() && std::filesystem::exists(path, ec)) return OpenTarget{path};
    return Error{"only http and https addresses and existing files can be opened"};
}

bool is_app_address(std::string_view uri, std::string_view origin) {
    return uri.size() > origin.size() && starts_with_ignoring_case(uri, origin) && uri[origin.size()] == '/';
}

}  // namespace lumora
