// window.print() in the desktop window: the system print dialog opens over the window, and the page hears
// "afterprint" when the dialog is cancelled and when a job has been printed (here to a PDF file). Runs a real
// web view on a real X server (xvfb-run); the dialog is answered the way its own buttons answer it.
#include "platform/linux/print_dialog.h"

#include <gtest/gtest.h>
#include <gtk/gtkunixprint.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Page {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::vector<std::string> messages;
};

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer user) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    char* text = jsc_value_to_string(value);
    static_cast<Page*>(user)->messages.emplace_back(text);
    g_free(text);
}

// Runs the main loop until the condition holds or the time is up.
bool spin_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    return true;
}

GtkPrintUnixDialog* open_print_dialog() {
    GtkPrintUnixDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_PRINT_UNIX_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_PRINT_UNIX_DIALOG(w->data);
    g_list_free(windows);
    return found;
}

bool has(const std::vector<std::string>& messages, const std::string& text) {
    for (const auto& m : messages)
        if (m == text) return true;
    return false;
}

// The page marks itself the way the settings page does: a sheet is in place until "afterprint".
const char kPage[] = R"(<html><body><div id="app">app</div><script>
addEventListener('afterprint', () => {
  document.getElementById('sheet')?.remove();
  webkit.messageHandlers.m.postMessage('afterprint');
});
addEventListener('load', () => setTimeout(() => {
  const sheet = document.createElement('div');
  sheet.id = 'sheet';
  sheet.textContent = 'LUMORA PRINT SHEET';
  document.body.appendChild(sheet);
  webkit.messageHandlers.m.postMessage('printing');
  window.print();
  webkit.messageHandlers.m.postMessage('returned');
}, 100));
</script></body></html>)";

class PrintDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display: run under xvfb-run";
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        g_signal_connect(content, "script-message-received::m", G_CALLBACK(on_message), &page_);
        webkit_user_content_manager_register_script_message_handler(content, "m");
        page_.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(page_.window), 800, 600);
        page_.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
        g_object_unref(content);
        lumora::platform::install_print_dialog(page_.view);
        gtk_container_add(GTK_CONTAINER(page_.window), GTK_WIDGET(page_.view));
        gtk_widget_show_all(page_.window);
        webkit_web_view_load_html(page_.view, kPage, "http://127.0.0.1/");
    }

    void TearDown() override {
        if (timer_) g_source_remove(timer_);
        if (page_.window) gtk_widget_destroy(page_.window);
    }

    // The dialog runs its own loop inside window.print(), so it is answered from a timer, the way a person
    // answers it while it is up. `answer` is called on every tick until it returns true.
    void answer_dialog_with(std::function<bool(GtkPrintUnixDialog*)> answer) {
        answer_ = std::move(answer);
        timer_ = g_timeout_add(
            50,
            +[](gpointer self) -> gboolean {
                auto* test = static_cast<PrintDialog*>(self);
                GtkPrintUnixDialog* dialog = open_print_dialog();
                if (!dialog) return G_SOURCE_CONTINUE;
                if (!test->answer_(dialog)) return G_SOURCE_CONTINUE;
                test->timer_ = 0;
                return G_SOURCE_REMOVE;
            },
            this);
    }

    std::function<bool(GtkPrintUnixDialog*)> answer_;
    guint timer_ = 0;
    Page page_;
};

TEST_F(PrintDialog, OpensOverTheWindowAndCancellingEndsThePrint) {
    bool answered = false;
    GtkWindow* parent = nullptr;
    bool ended_early = false;
    answer_dialog_with([&](GtkPrintUnixDialog* dialog) {
        parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
        ended_early = has(page_.messages, "afterprint");
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        answered = true;
        return true;
    });
    ASSERT_TRUE(spin_until([&] { return has(page_.messages, "afterprint"); }))
        << (answered ? "the page never heard that printing ended" : "window.print() opened no print dialog");
    EXPECT_EQ(parent, GTK_WINDOW(page_.window)) << "the dialog is not attached to the program's window";
    EXPECT_FALSE(ended_early) << "the sheet was taken down before the user answered";
    EXPECT_TRUE(has(page_.messages, "returned"));
}

TEST_F(PrintDialog, PrintsTheSheetToAFileAndThenEndsThePrint) {
    const fs::path pdf = fs::temp_directory_path() / ("lumora-print-" + std::to_string(::getpid()) + ".pdf");
    fs::remove(pdf);
    bool chosen = false;
    answer_dialog_with([&](GtkPrintUnixDialog* dialog) {
        if (!chosen) {
            // Choose the file printer as a person would in the dialog's list.
            GtkPrintSettings* settings = gtk_print_settings_new();
            gtk_print_settings_set_printer(settings, "Print to File");
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
            gchar* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
            g_free(uri);
            gtk_print_unix_dialog_set_settings(dialog, settings);
            g_object_unref(settings);
            chosen = true;
        }
        GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
        if (!printer || std::string(gtk_printer_get_name(printer)) != "Print to File") return false;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        return true;
    });
    ASSERT_TRUE(spin_until([&] { return has(page_.messages, "afterprint"); }))
        << (chosen ? "the page never heard that printing ended" : "window.print() opened no print dialog");
    ASSERT_TRUE(fs::exists(pdf)) << "no file was printed";
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    EXPECT_GT(fs::file_size(pdf), 500u);
    fs::remove(pdf);
}

}  // namespace
