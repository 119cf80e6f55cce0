// The bridge's transport: one script-message handler with replies, and the bridge script injected into the
// app's own top frame only. The handler is visible to every frame, so the delegate checks the page address
// and the script's token on every message.
#include <memory>
#include <string>

#include "platform/linux/gtk_shell.h"

namespace lumora::platform {

namespace {

// Answers one page request at most once. It holds its own references to the reply and the context,
// so the answer may come after the signal handler has returned; once answered, both pointers are
// null and further calls do nothing.
class GtkReply final : public Reply {
  public:
    GtkReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    ~GtkReply() override {
        // A request dropped without an answer is rejected, so the page's promise does not stay
        // pending.
        if (reply_) webkit_script_message_reply_return_error_message(reply_, "the host dropped the request");
        release();
    }
    GtkReply(const GtkReply&) = delete;
    GtkReply& operator=(const GtkReply&) = delete;

    void resolve_json(const std::string& json) override {
        if (!reply_) return;
        JSCValue* value = jsc_value_new_from_json(context_, json.c_str());
        // When no value can be made from the text, the page still gets an answer, as JavaScript
        // null.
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
        // Null pointers mark the reply as answered; the destructor relies on this to neither
        // answer nor unref twice.
        reply_ = nullptr;
        context_ = nullptr;
    }
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    char* json = jsc_value_to_json(value, 0);
    // The address is read from the view, not from the message, so the sending script does not
    // supply it. A missing view or address reaches the delegate as an empty string.
    const char* page_uri = shell->view_ ? webkit_web_view_get_uri(shell->view_) : nullptr;
    shell->delegate_.on_message(json ? json : "", page_uri ? page_uri : "",
                                std::make_unique<GtkReply>(reply, jsc_value_get_context(value)));
    g_free(json);
    // TRUE tells WebKit that the message is handled here, even if the reply follows later.
    return TRUE;
}

}  // namespace

GObjectPtr<WebKitUserContentManager> make_bridge_transport(GtkShell& shell) {
    const AppConfig& config = shell.config_;
    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content.get(), config.bridge_handler.c_str(), nullptr);
    // The part after "::" is the signal's detail and must equal the registered handler name, or no
    // message arrives.
    const std::string signal = "script-message-with-reply-received::" + config.bridge_handler;
    // The shell is passed as a plain pointer without a reference, so it has to outlive this
    // connection.
    g_signal_connect(content.get(), signal.c_str(), G_CALLBACK(on_script_message), &shell);
    const std::string pattern = shell.origin() + "/*";
    const char* allow_list[] = {pattern.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(config.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    // The manager keeps its own reference to the script, so this one is given up.
    webkit_user_script_unref(script);
    return content;
}

}  // namespace lumora::platform
