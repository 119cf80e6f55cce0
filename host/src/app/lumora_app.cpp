/*
 * Connects the page to the host: it serves embedded files, answers bridge messages and hands
 * longer commands to a worker thread. A message passes the origin check and then the token check
 * before it is dispatched by its type. Version, notify and open requests are answered on the
 * calling thread, while worker commands are answered later through Shell::post. attach() has to
 * run before anything that uses shell_, which is null until then.
 */
#include "app/lumora_app.h"

#include "core/bridge.h"
#include "core/ui_lookup.h"

namespace lumora {

LumoraApp::LumoraApp(AppOptions options, const embedded::FileTable& files, CommandContext commands)
    : options_(std::move(options)), files_(files), commands_(std::move(commands)) {
    // Set on the stored copy, so downloads watch this object's own flag. The worker is created
    // afterwards because its tasks read commands_.
    commands_.download.cancel = &cancel_;
    worker_ = std::make_unique<CommandWorker>();
}

LumoraApp::~LumoraApp() {
    // Has to come before the join, which would otherwise wait until a running download ended by
    // itself.
    cancel_ = true;   // a running download stops at its next progress report
    worker_.reset();  // joins the command thread
}

void LumoraApp::attach(platform::Shell& shell) {
    shell_ = &shell;
}

Result<platform::Response> LumoraApp::serve(std::string_view uri) {
    auto asset = serve_app_uri(files_, uri, options_.scheme, options_.host);
    if (!asset) return Error{asset.error()};
    return platform::Response{200, std::move(asset->content_type), std::move(asset->bytes)};
}

void LumoraApp::on_message(std::string_view json, std::string_view page_uri,
                           std::unique_ptr<platform::Reply> reply) {
    // A page outside the app's origin is turned away before its JSON is parsed.
    if (!is_app_address(page_uri, options_.origin)) {
        reply->reject("refused");
        return;
    }
    auto message = parse_bridge_message(json, options_.token);
    if (!message) {
        reply->reject(message.error());
        return;
    }
    std::visit(
        [&](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, bridge::Version>) {
                // Dumping through JSON adds the quotes and escapes the page needs to read the
                // version as a string.
                reply->resolve_json(nlohmann::json(options_.version).dump());
            } else if constexpr (std::is_same_v<T, bridge::Notify>) {
                shell_->notify(m.title, m.body);
                reply->resolve_json("null");
            } else if constexpr (std::is_same_v<T, bridge::Open>) {
                auto target = classify_open_target(m.target);
                // A target that fails classification becomes a failed Status, so both kinds of
                // failure end in the one reject below.
                Status opened =
                    target ? std::visit(
                                 [](const auto& t) -> Status {
                                     if constexpr (std::is_same_v<std::decay_t<decltype(t)>, WebAddress>)
                                         return platform::open_uri(t.url);
                                     else
                                         return platform::open_path(t);
                                 },
                                 *target)
                           : Status(Error{target.error()});
                if (opened)
                    reply->resolve_json("null");
                else
                    reply->reject(opened.error());
            } else {
                invoke(std::move(m.command), std::move(m.args), std::move(reply));
            }
        },
        *message);
}

void LumoraApp::invoke(std::string command, nlohmann::json args, std::unique_ptr<platform::Reply> reply) {
    if (command == "exit_app") {
        // The reply goes out before quit(), while the shell has not yet been told to stop.
        reply->resolve_json("null");
        shell_->quit();
        return;
    }
    if (!is_worker_command(command)) {
        reply->reject("unknown command `" + command + "`");
        return;
    }
    // The reply belongs to the event-loop thread: the worker hands the outcome back there.
    auto* shell = shell_;
    // std::function needs a copyable callable, and a lambda that captures a unique_ptr is not
    // copyable; the shared_ptr around it solves that.
    auto shared_reply = std::make_shared<std::unique_ptr<platform::Reply>>(std::move(reply));
    worker_->enqueue([this, shell, shared_reply, command = std::move(command), args = std::move(args)] {
        auto outcome = std::make_shared<Result<nlohmann::json>>(run_command(command, args, commands_));
        // Captures the two shared pointers and not `this`, so the posted step does not depend on
        // the app object still existing.
        shell->post([shared_reply, outcome] {
            auto& r = *shared_reply;
            // With the replace handler, invalid UTF-8 in a result becomes U+FFFD; the default
            // handler would throw here.
            if (outcome->ok())
                r->resolve_json(
                    outcome->value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            else
                r->reject(outcome->error());
        });
    });
}

void LumoraApp::on_page_loaded() {
    if (options_.exit_on_load) shell_->quit();
}

}  // namespace lumora
