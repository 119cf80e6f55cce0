// GTK 3 + WebKitGTK 4.1 backend: the window, the web view, the page's own scheme, the bridge transport and
// the exit path.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/platform.h"

namespace lumora::platform {

namespace {

// Long enough for a busy storage process to commit, short enough that a hung one cannot keep the program
// alive.
constexpr guint kStorageBarrierLimitSeconds = 10;

class GtkReply final : public Reply {
  public:
    GtkReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    ~GtkReply() override {
        if (reply_) webkit_script_message_reply_return_error_message(reply_, "the host dropped the request");
        release();
    }
    GtkReply(const GtkReply&) = delete;
    GtkReply& operator=(const GtkReply&) = delete;

    void resolve_json(const std::string& json) override {
        if (!reply_) return;
        JSCValue* value = jsc_value_new_from_json(context_, json.c_str());
        if (!value) value = jsc_value_new_null(context_);
        webkit_script_message_reply_return_value(reply_, value);
        g_object_unref(value);
        release();
    }
    void reject(const std::string& message) override {
        if (!reply_) return;
        webkit_script_message_reply_return_error_message(reply_, message.c_str());
        release();
    }

  private:
    void release() {
        if (reply_) webkit_script_message_reply_unref(reply_);
        if (context_) g_object_unref(context_);
        reply_ = nullptr;
        context_ = nullptr;
    }
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

class GtkShell final : public Shell {
  public:
    GtkShell(const AppConfig& config, Delegate& delegate) : config_(config), delegate_(delegate) {}

    void post(std::function<void()> task) override {
        auto* boxed = new std::function<void()>(std::move(task));
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    void quit() override {
        if (quitting_) return;
        quitting_ = true;
        if (!view_) {
            finish();
            return;
        }
        // The page's storage is committed by WebKit's network process in batches; awaiting a storage call
        // makes the last writes reach the disk before the window and its processes go away.
        webkit_web_view_call_async_javascript_function(
            view_, "await navigator.storage.estimate(); return true;", -1, nullptr, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, &error);
                if (value) g_object_unref(value);
                if (error) g_error_free(error);
                static_cast<GtkShell*>(data)->finish();
            },
            this);
        barrier_timeout_ = g_timeout_add_seconds(
            kStorageBarrierLimitSeconds,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<GtkShell*>(data);
                self->barrier_timeout_ = 0;
                self->finish();
                return G_SOURCE_REMOVE;
            },
            this);
    }

    void notify(const std::string& title, const std::string& body) override {
        if (!app_ || !g_application_get_dbus_connection(G_APPLICATION(app_))) return;
        GObjectPtr<GNotification> notification(g_notification_new(title.c_str()));
        g_notification_set_body(notification.get(), body.c_str());
        g_application_send_notification(G_APPLICATION(app_), nullptr, notification.get());
    }

    void activate(GtkApplication* app);

    const AppConfig& config_;
    Delegate& delegate_;
    GtkApplication* app_ = nullptr;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitUserContentManager> content_;
    bool quitting_ = false;
    bool finished_ = false;
    guint barrier_timeout_ = 0;

  private:
    void finish() {
        if (finished_) return;
        finished_ = true;
        if (barrier_timeout_) {
            g_source_remove(barrier_timeout_);
            barrier_timeout_ = 0;
        }
        if (window_) {
            GtkWidget* window = window_;
            window_ = nullptr;
            view_ = nullptr;
            gtk_widget_destroy(window);
        }
        if (app_) g_application_quit(G_APPLICATION(app_));
    }
};

bool is_web_address(const char* uri) {
    return g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://");
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto answer = shell->delegate_.serve(uri ? uri : "");
    if (!answer) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, answer.error().c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto* body = new std::string(std::move(answer->body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer->status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), answer->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer->content_type.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    const std::string origin = shell->config_.scheme + "://" + shell->config_.host;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // No second window: web links meant for a new window go to the system browser.
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && is_web_address(uri) && webkit_navigation_action_is_user_gesture(action))
            (void)open_uri(uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
        const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        if (!uri || is_app_address(uri, origin)) return FALSE;
        // Downloads of generated files (backup, CSV) come as blob: or data: addresses; leave them to WebKit.
        if ((g_str_has_prefix(uri, "blob:") || g_str_has_prefix(uri, "data:")) &&
            !webkit_response_policy_decision_is_mime_type_supported(response))
            return FALSE;
        // The top frame never leaves the app's own origin; web pages open in the system browser instead.
        if (is_web_address(uri)) (void)open_uri(uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    char* json = jsc_value_to_json(value, 0);
    const char* page_uri = shell->view_ ? webkit_web_view_get_uri(shell->view_) : nullptr;
    shell->delegate_.on_message(json ? json : "", page_uri ? page_uri : "",
                                std::make_unique<GtkReply>(reply, jsc_value_get_context(value)));
    g_free(json);
    return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    if (event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    const std::string origin = shell->config_.scheme + "://" + shell->config_.host;
    if (uri && is_app_address(uri, origin)) shell->delegate_.on_page_loaded();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Lumora");
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(shell->config_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer user) -> WebKitWebView* {
                         return static_cast<GtkShell*>(user)->view_;
                     }),
                     shell);
}

void enable_storage_features(WebKitSettings* settings) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        const char* id = webkit_feature_get_identifier(feature);
        if (g_strcmp0(id, "StorageAPI") == 0 || g_strcmp0(id, "StorageAPIEstimate") == 0)
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
    webkit_feature_list_unref(features);
}

GList* icon_list(const std::vector<std::string>& pngs) {
    GList* list = nullptr;
    for (const auto& png : pngs) {
        GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
        if (!loader) continue;
        const bool ok = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()),
                                                png.size(), nullptr) &&
                        gdk_pixbuf_loader_close(loader.get(), nullptr);
        if (!ok) continue;
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get()))
            list = g_list_append(list, g_object_ref(pixbuf));
    }
    return list;
}

void GtkShell::activate(GtkApplication* app) {
    if (window_) {
        gtk_window_present(GTK_WINDOW(window_));
        return;
    }
    const std::string origin = config_.scheme + "://" + config_.host;
    GObjectPtr<WebKitWebsiteDataManager> data(
        webkit_website_data_manager_new("base-data-directory", config_.data_folder.c_str(),
                                        "base-cache-directory", config_.cache_folder.c_str(), nullptr));
    context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    webkit_web_context_register_uri_scheme(context_.get(), config_.scheme.c_str(), on_scheme_request, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, config_.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config_.scheme.c_str());

    // Alarms must ring without a permission prompt, for the app's own page only.
    GList* allowed = g_list_append(nullptr, webkit_security_origin_new_for_uri((origin + "/").c_str()));
    webkit_web_context_initialize_notification_permissions(context_.get(), allowed, nullptr);
    g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));

    if (config_.automation) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
    }

    content_.reset(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content_.get(), config_.bridge_handler.c_str(), nullptr);
    const std::string signal = "script-message-with-reply-received::" + config_.bridge_handler;
    g_signal_connect(content_.get(), signal.c_str(), G_CALLBACK(on_script_message), this);
    const std::string pattern = origin + "/*";
    const char* allow_list[] = {pattern.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(config_.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content_.get(), script);
    webkit_user_script_unref(script);

    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    enable_storage_features(settings.get());
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    // The interface is flat pages and a 2D canvas: software rendering keeps the web process about 55 MB
    // smaller than GL compositing and starts faster, with no visible difference.
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                         "user-content-manager", content_.get(), "settings", settings.get(),
                                         "is-controlled-by-automation", config_.automation ? TRUE : FALSE,
                                         nullptr));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "close",
                     G_CALLBACK(+[](WebKitWebView*, gpointer user) { static_cast<GtkShell*>(user)->quit(); }),
                     this);

    window_ = gtk_application_window_new(app);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, config_.window.title.c_str());
    gtk_window_set_default_size(window, config_.window.width, config_.window.height);
    GdkGeometry geometry{};
    geometry.min_width = config_.window.min_width;
    geometry.min_height = config_.window.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    if (GList* icons = icon_list(config_.window.icon_pngs)) {
        gtk_window_set_icon_list(window, icons);
        gtk_window_set_default_icon_list(icons);
        g_list_free_full(icons, g_object_unref);
    }
    // Closing the window takes the same path as exit_app, so the page's last writes are kept.
    g_signal_connect(window_, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer user) -> gboolean {
                         static_cast<GtkShell*>(user)->quit();
                         return TRUE;
                     }),
                     this);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    webkit_web_view_load_uri(view_, config_.start_uri.c_str());
}

}  // namespace

int run(const AppConfig& config, Delegate& delegate, int argc, char** argv) {
    g_set_prgname(config.program_name.c_str());
    g_set_application_name(config.window.title.c_str());
    if (!gtk_init_check(&argc, &argv)) {
        show_fatal_error("cannot open the display");
        return 1;
    }
    GtkShell shell(config, delegate);
    delegate.attach(shell);
    GObjectPtr<GtkApplication> app(gtk_application_new(config.app_id.c_str(), G_APPLICATION_NON_UNIQUE));
    shell.app_ = app.get();
    g_signal_connect(app.get(), "activate", G_CALLBACK(+[](GtkApplication* a, gpointer user) {
                         static_cast<GtkShell*>(user)->activate(a);
                     }),
                     &shell);
    // The program's own flags are not GApplication's business.
    char* program_only[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    const int status = g_application_run(G_APPLICATION(app.get()), argc > 0 ? 1 : 0, program_only);
    shell.app_ = nullptr;
    // A failed start is reported; every orderly exit (window closed, exit_app) ends with 0.
    return status == 0 || shell.quitting_ ? 0 : status;
}

void show_fatal_error(const std::string& message) {
    std::fprintf(stderr, "lumora: %s\n", message.c_str());
}

}  // namespace lumora::platform
