// Linux system services: default applications through GIO, the file manager through its D-Bus interface.
#include <gio/gio.h>

#include <string>

#include "platform/linux/gobject_ptr.h"
#include "platform/platform.h"

namespace lumora::platform {

namespace {

// Takes over the error and frees it, so the caller must not touch it afterwards. A null error
// gives "unknown error".
std::string take_message(GError* error) {
    std::string text = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

std::string file_uri(const std::filesystem::path& path) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    char* uri = g_file_get_uri(file.get());
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

}  // namespace

Status open_uri(const std::string& uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return Error{take_message(error)};
    return {};
}

// Folders and files alike go through their file: address to the default application.
Status open_path(const std::filesystem::path& path) {
    return open_uri(file_uri(path));
}

// Tries to have the file manager select the item, and falls back to opening its parent folder when
// there is no bus or the call fails.
Status reveal_in_file_manager(const std::filesystem::path& path) {
    GError* error = nullptr;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (bus) {
        GVariantBuilder items;
        g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
        g_variant_builder_add(&items, "s", file_uri(path).c_str());
        // Blocks the caller for at most 5000 ms. Building the "(ass)" argument consumes the items
        // builder, so it needs no clearing.
        GVariant* reply = g_dbus_connection_call_sync(
            bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        // The reply's content does not matter: a non-null reply means the call succeeded.
        if (reply) {
            g_variant_unref(reply);
            return {};
        }
    }
    // One error variable serves both steps, because the call is made only if the connection
    // succeeded. The error is dropped, and the caller sees the fallback's status instead.
    if (error) g_error_free(error);
    // No file manager speaks the interface: show the folder instead.
    return open_path(path.parent_path());
}

std::filesystem::path temp_folder() {
    return g_get_tmp_dir();
}
std::filesystem::path user_data_folder() {
    return g_get_user_data_dir();
}
std::filesystem::path user_cache_folder() {
    return g_get_user_cache_dir();
}

}  // namespace lumora::platform
