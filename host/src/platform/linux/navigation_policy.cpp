// What the web view may open: no second window, and a top frame that never leaves the app's own origin.
// Frames inside the page (the service's sign-in pages among them) load from wherever they point.
// Files the page offers (backup, CSV exports) are downloads saved into the user's downloads folder; the
// page hears how each one ended, so it never reports a file as saved that was not written.
#include <fcntl.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/bridge.h"
#include "core/file_name.h"
#include "core/folders.h"
#include "platform/linux/gtk_shell.h"

namespace lumora::platform {

namespace {

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

// Room left for " (9999)" within the 255 bytes most file systems allow for a name.
constexpr std::size_t kMaxNameBytes = 240;
constexpr int kMaxNameAttempts = 10000;

bool is_web_address(const char* uri) {
    return g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://");
}

bool is_generated_address(const char* uri) {
    return g_str_has_prefix(uri, "blob:") || g_str_has_prefix(uri, "data:");
}

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string cut_utf8(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// The page's suggested name as a plain file name: no folders, no characters file systems refuse, no leading
// dot (a hidden file) and not empty.
std::string plain_file_name(const char* suggested) {
    std::string name = to_valid_utf8(suggested ? suggested : "");
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    name = sanitize_file_name(name);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '_';
    }
    const auto first = name.find_first_not_of(" .");
    const auto last = name.find_last_not_of(" .");
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (name.empty()) name = "download";
    if (name.size() > kMaxNameBytes) {
        const auto dot = name.rfind('.');
        const std::string ext = dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : "";
        name = cut_utf8(name.substr(0, name.size() - ext.size()), kMaxNameBytes - ext.size()) + ext;
    }
    return name;
}

// "name.csv", then "name (1).csv", "name (2).csv", …
std::string numbered_name(const std::string& name, int n) {
    if (n == 0) return name;
    const auto dot = name.rfind('.');
    const bool has_ext = dot != std::string::npos && dot > 0;
    const std::string stem = has_ext ? name.substr(0, dot) : name;
    const std::string ext = has_ext ? name.substr(dot) : "";
    return stem + " (" + std::to_string(n) + ")" + ext;
}

std::string downloads_folder() {
    const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (xdg && *xdg) return xdg;
    GCharPtr fallback(g_build_filename(g_get_home_dir(), "Downloads", nullptr));
    return fallback.get();
}

// Claims a fresh file in the folder by creating it exclusively, so two downloads of one name never meet and
// no existing file is ever replaced. Empty when nothing could be claimed.
std::string claim_destination(const std::string& folder, const std::string& name) {
    for (int n = 0; n < kMaxNameAttempts; ++n) {
        GCharPtr path(g_build_filename(folder.c_str(), numbered_name(name, n).c_str(), nullptr));
        const int fd = g_open(path.get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            g_close(fd, nullptr);
            return path.get();
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

// Why a download failed, when the host itself refused it; WebKit's own text ("cancelled") would mislead.
constexpr const char* kRefusalKey = "lumora-download-refusal";
constexpr const char* kFailedKey = "lumora-download-failed";

// Tells the page how a download ended: the event "lumora-download" on its window, with {url, ok, error}, url
// being the address the page handed over (its blob: or data: address).
void tell_page(WebKitDownload* download, bool ok, const std::string& error) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* url = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!view) return;
    const nlohmann::json detail = {
        {"url", to_valid_utf8(url ? url : "")}, {"ok", ok}, {"error", to_valid_utf8(error)}};
    const std::string script =
        "window.dispatchEvent(new CustomEvent('lumora-download', { detail: " + detail.dump(-1, ' ', true) +
        " }));";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

void on_download_failed(WebKitDownload* download, GError* error, gpointer) {
    g_object_set_data(G_OBJECT(download), kFailedKey, GINT_TO_POINTER(1));
    const auto* refusal = static_cast<const char*>(g_object_get_data(G_OBJECT(download), kRefusalKey));
    tell_page(download, false,
              refusal                   ? refusal
              : error && error->message ? error->message
                                        : "download failed");
    // The claimed file stays only if it received something; an empty claim is ours to take back.
    const char* uri = webkit_download_get_destination(download);
    if (!uri) return;
    GCharPtr path(g_filename_from_uri(uri, nullptr, nullptr));
    GStatBuf st;
    if (path && g_stat(path.get(), &st) == 0 && st.st_size == 0) g_remove(path.get());
}

// "finished" also follows a failure; only a download that did not fail was written whole.
void on_download_finished(WebKitDownload* download, gpointer) {
    if (!g_object_get_data(G_OBJECT(download), kFailedKey)) tell_page(download, true, "");
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
    const std::string folder = downloads_folder();
    std::string target;
    if (g_mkdir_with_parents(folder.c_str(), 0755) == 0)
        target = claim_destination(folder, plain_file_name(suggested));
    const int reason = errno;
    GCharPtr uri(target.empty() ? nullptr : g_filename_to_uri(target.c_str(), nullptr, nullptr));
    if (!uri) {
        const std::string refusal = "cannot create a file in " + folder + ": " + std::strerror(reason);
        g_object_set_data_full(G_OBJECT(download), kRefusalKey, g_strdup(refusal.c_str()), g_free);
        webkit_download_cancel(download);
        return TRUE;
    }
    // The file was created empty just now for this download alone.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), nullptr);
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
        // Generated files (backup, CSV) are saved whatever their type: shown, they would replace the page.
        if (is_generated_address(uri)) {
            webkit_policy_decision_download(decision);
            return TRUE;
        }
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
    g_signal_connect(webkit_web_view_get_context(view), "download-started", G_CALLBACK(on_download_started),
                     nullptr);
}

}  // namespace lumora::platform
