// Private to the GTK backend: the shell that the window's pieces share, and the functions that build each
// piece. Each piece lives in the file named after it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/linux/gobject_ptr.h"
#include "platform/platform.h"

namespace lumora::platform {

// The running window and everything it owns; lives on run()'s stack for the whole event loop.
class GtkShell final : public Shell {
  public:
    GtkShell(const AppConfig& config, Delegate& delegate) : config_(config), delegate_(delegate) {}

    void post(std::function<void()> task) override;
    void quit() override;
    void notify(const std::string& title, const std::string& body) override;

    void activate(GtkApplication* app);
    std::string origin() const { return config_.scheme + "://" + config_.host; }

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
    void finish();
};

// scheme_handler.cpp: answers the page's own scheme from the delegate's files.
void register_app_scheme(WebKitWebContext* context, GtkShell& shell);

// navigation_policy.cpp: no second window, the top frame pinned to the app's origin, downloads saved into
// the user's downloads folder.
void install_navigation_policy(WebKitWebView* view, GtkShell& shell);

// web_context.cpp: the context with the page's data folder, the scheme's security, notification permission
// and automation; and the view's settings.
GObjectPtr<WebKitWebContext> make_web_context(GtkShell& shell);
GObjectPtr<WebKitSettings> make_web_settings();

// bridge_transport.cpp: the message handler the bridge script talks to, and the script itself.
GObjectPtr<WebKitUserContentManager> make_bridge_transport(GtkShell& shell);

// window.cpp: the top-level window with its size limits and icons; closing it takes the exit path.
GtkWidget* make_window(GtkApplication* app, GtkShell& shell);

}  // namespace lumora::platform
