// The page's own scheme: every request is answered from the delegate's embedded files.
#include <string>

#include "platform/linux/gtk_shell.h"

namespace lumora::platform {

namespace {

// Answers one request in full before returning: the delegate looks up the address, and the result
// becomes either an error or a response with a body stream, status and headers.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto answer = shell->delegate_.serve(uri ? uri : "");
    if (!answer) {
        // The request does not take over the error, so it is freed here after use.
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, answer.error().c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The body moves to the heap because WebKit may read it after this function has returned.
    // GBytes points into the string without copying, and deletes it when the last reference goes.
    auto* body = new std::string(std::move(answer->body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    // The stream holds its own reference, so the bytes live on until the stream is released.
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer->status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), answer->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer->content_type.c_str());
    // With "no-cache" a stored copy must be revalidated before reuse, and "nosniff" holds the page
    // to the declared type.
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

// The shell is passed as a bare pointer, so it must outlive request handling by this context.
void register_app_scheme(WebKitWebContext* context, GtkShell& shell) {
    webkit_web_context_register_uri_scheme(context, shell.config_.scheme.c_str(), on_scheme_request, &shell,
                                           nullptr);
}

}  // namespace lumora::platform
