// What the web view may open: no second window, and a top frame that never leaves the app's own origin.
// Frames inside the page (the service's sign-in pages among them) load from wherever they point.
#include <string>

#include "core/bridge.h"
#include "platform/linux/gtk_shell.h"

namespace lumora::platform {

namespace {

bool is_web_address(const char* uri) {
    return g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://");
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    const std::string origin = shell->origin();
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

}  // namespace

void install_navigation_policy(WebKitWebView* view, GtkShell& shell) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
}

}  // namespace lumora::platform
