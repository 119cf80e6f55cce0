// The web view's context: where the page's data lives, its sandbox, how its scheme is trusted, which
// notifications it may show, whether WebDriver may drive it; and the view's settings.
#include <cstdio>
#include <string>

#include "platform/linux/gtk_shell.h"

namespace lumora::platform {

namespace {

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

}  // namespace

GObjectPtr<WebKitWebContext> make_web_context(GtkShell& shell) {
    const AppConfig& config = shell.config_;
    GObjectPtr<WebKitWebsiteDataManager> data(
        webkit_website_data_manager_new("base-data-directory", config.data_folder.c_str(),
                                        "base-cache-directory", config.cache_folder.c_str(), nullptr));
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data.get()));
    // The web process runs in bubblewrap's sandbox (the webview page shows other sites' pages): it sees the
    // system's libraries and fonts and its own data folders, not the family's files or the session bus.
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    register_app_scheme(context.get(), shell);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, config.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config.scheme.c_str());

    // Alarms must ring without a permission prompt, for the app's own page only.
    GList* allowed =
        g_list_append(nullptr, webkit_security_origin_new_for_uri((shell.origin() + "/").c_str()));
    webkit_web_context_initialize_notification_permissions(context.get(), allowed, nullptr);
    g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));

    if (config.automation) {
        webkit_web_context_set_automation_allowed(context.get(), TRUE);
        g_signal_connect(context.get(), "automation-started", G_CALLBACK(on_automation_started), &shell);
    }
    return context;
}

GObjectPtr<WebKitSettings> make_web_settings() {
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    enable_storage_features(settings.get());
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    // The interface is flat pages and a 2D canvas: software rendering keeps the web process about 55 MB
    // smaller than GL compositing and starts faster, with no visible difference.
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return settings;
}

}  // namespace lumora::platform
