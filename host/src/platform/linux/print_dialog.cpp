#include "platform/linux/print_dialog.h"

namespace lumora::platform {

namespace {

// WebKitGTK runs its print dialog without telling the page when printing is over, so a page that puts a
// sheet on screen for printing would never take it down. The event is dispatched the way a browser does.
void tell_page_printing_ended(WebKitWebView* view) {
    static const char script[] = "window.dispatchEvent(new Event('afterprint'));";
    webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// One print request: the view is held until the page has been told, exactly once.
struct PrintRequest {
    WebKitWebView* view;
    bool told = false;

    void end() {
        if (told) return;
        told = true;
        tell_page_printing_ended(view);
    }
};

void release_request(gpointer data, GClosure*) {
    auto* request = static_cast<PrintRequest*>(data);
    g_object_unref(request->view);
    delete request;
}

gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    auto* request = new PrintRequest{WEBKIT_WEB_VIEW(g_object_ref(view))};
    // The sheet stays in the page until the job has its pages; "finished" also follows "failed". The
    // request lives as long as the operation's handler does.
    g_signal_connect_data(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) {
                              static_cast<PrintRequest*>(data)->end();
                          }),
                          request, release_request, GConnectFlags(0));
    if (webkit_print_operation_run_dialog(operation, parent) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL)
        request->end();
    return TRUE;
}

}  // namespace

void install_print_dialog(WebKitWebView* view) {
    g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
}

}  // namespace lumora::platform
