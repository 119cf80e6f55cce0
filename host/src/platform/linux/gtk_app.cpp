// GTK 3 + WebKitGTK 4.1 backend: the event loop, the shell the application talks to, and the exit path.
// The window's pieces are built by the files named in gtk_shell.h.
#include <cstdio>
#include <string>

#include "core/bridge.h"
#include "platform/linux/gtk_shell.h"
#include "platform/linux/print_dialog.h"

namespace lumora::platform {

namespace {

// Long enough for a busy storage process to commit, short enough that a hung one cannot keep the program
// alive.
constexpr guint kStorageBarrierLimitSeconds = 10;

// Only a finished load of the app's own address reaches the delegate; earlier load stages, a
// missing address and foreign pages are passed over in silence.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    if (event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && is_app_address(uri, shell->origin())) shell->delegate_.on_page_loaded();
}

}  // namespace

// The task moves to the heap because it runs after this call has returned. The idle source runs it
// on the main loop, and g_idle_add_full may be called from another thread. Default priority keeps
// it from waiting behind ordinary idle work, and the destroy notify frees the box even if the
// source is removed before it ran.
void GtkShell::post(std::function<void()> task) {
    auto* boxed = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Starts the exit once; repeated calls return at the flag. Without a view there is nothing to
// commit, so finish() runs at once. Otherwise the script's callback and the timeout race, and
// finish() lets only the first of them act.
void GtkShell::quit() {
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
            // The result has to be collected even though its value is unused. A script that failed
            // gives null and sets the error, and the exit goes on either way.
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                                    result, &error);
            if (value) g_object_unref(value);
            if (error) g_error_free(error);
            static_cast<GtkShell*>(data)->finish();
        },
        this);
    barrier_timeout_ = g_timeout_add_seconds(
        kStorageBarrierLimitSeconds,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<GtkShell*>(data);
            // Returning G_SOURCE_REMOVE already drops this source, so the id is cleared first and
            // finish() does not try to remove it again.
            self->barrier_timeout_ = 0;
            self->finish();
            return G_SOURCE_REMOVE;
        },
        this);
}

void GtkShell::notify(const std::string& title, const std::string& body) {
    // Sending needs an application that is registered on the session bus; without one the
    // notification is dropped silently. The null id below means a later notification does not
    // replace an earlier one.
    if (!app_ || !g_application_get_dbus_connection(G_APPLICATION(app_))) return;
    GObjectPtr<GNotification> notification(g_notification_new(title.c_str()));
    g_notification_set_body(notification.get(), body.c_str());
    g_application_send_notification(G_APPLICATION(app_), nullptr, notification.get());
}

// The common end of both exit routes. It cancels a timeout still pending, so that callback cannot
// fire later, then takes down the window and stops the loop.
void GtkShell::finish() {
    if (finished_) return;
    finished_ = true;
    if (barrier_timeout_) {
        g_source_remove(barrier_timeout_);
        barrier_timeout_ = 0;
    }
    if (window_) {
        // Both members are cleared before the destroy call, so code that runs during destruction
        // finds null instead of a dying widget. The view is a child of the window and goes with
        // it.
        GtkWidget* window = window_;
        window_ = nullptr;
        view_ = nullptr;
        gtk_widget_destroy(window);
    }
    // Makes g_application_run() return in run().
    if (app_) g_application_quit(G_APPLICATION(app_));
}

// Activation can come more than once: a later one only raises the existing window.
void GtkShell::activate(GtkApplication* app) {
    if (window_) {
        gtk_window_present(GTK_WINDOW(window_));
        return;
    }
    // The context and content manager come first because the view accepts them only at
    // construction.
    context_ = make_web_context(*this);
    content_ = make_bridge_transport(*this);
    GObjectPtr<WebKitSettings> settings = make_web_settings();

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                         "user-content-manager", content_.get(), "settings", settings.get(),
                                         "is-controlled-by-automation", config_.automation ? TRUE : FALSE,
                                         nullptr));
    // The handlers are connected before the load at the end, so the first navigation already
    // passes through them.
    install_navigation_policy(view_, *this);
    install_print_dialog(view_);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "close",
                     G_CALLBACK(+[](WebKitWebView*, gpointer user) { static_cast<GtkShell*>(user)->quit(); }),
                     this);

    window_ = make_window(app, *this);
    // The container takes over the view's floating reference, so view_ is a borrowed pointer that
    // is valid only while the window exists.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    webkit_web_view_load_uri(view_, config_.start_uri.c_str());
}

int run(const AppConfig& config, Delegate& delegate, int argc, char** argv) {
    g_set_prgname(config.program_name.c_str());
    g_set_application_name(config.window.title.c_str());
    // Unlike gtk_init(), this returns false when no display can be opened, which leaves room for a
    // message and exit code 1.
    if (!gtk_init_check(&argc, &argv)) {
        show_fatal_error("cannot open the display");
        return 1;
    }
    GtkShell shell(config, delegate);
    delegate.attach(shell);
    GObjectPtr<GtkApplication> app(gtk_application_new(config.app_id.c_str(), G_APPLICATION_NON_UNIQUE));
    // A borrowed pointer, set before the loop because notify() and finish() use it. It is cleared
    // after the loop, since app is declared later than shell and so is destroyed first.
    shell.app_ = app.get();
    g_signal_connect(app.get(), "activate", G_CALLBACK(+[](GtkApplication* a, gpointer user) {
                         static_cast<GtkShell*>(user)->activate(a);
                     }),
                     &shell);
    // The program's own flags are not GApplication's business.
    char* program_only[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    // Only the program name is passed on, so "prog --flag" arrives as argc 1 and GApplication
    // cannot reject the flag as unknown.
    const int status = g_application_run(G_APPLICATION(app.get()), argc > 0 ? 1 : 0, program_only);
    shell.app_ = nullptr;
    // A failed start is reported; every orderly exit (window closed, exit_app) ends with 0.
    return status == 0 || shell.quitting_ ? 0 : status;
}

void show_fatal_error(const std::string& message) {
    std::fprintf(stderr, "lumora: %s\n", message.c_str());
}

}  // namespace lumora::platform
