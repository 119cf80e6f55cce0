// The single top-level window: title, start size, minimum size and the program icon.
#include <string>
#include <vector>

#include "platform/linux/gtk_shell.h"

namespace lumora::platform {

namespace {

// Decodes each PNG into a list whose entries each own a reference, which the caller must release.
// An image that fails to decode is skipped, so the result may be shorter than the input, or null.
GList* icon_list(const std::vector<std::string>& pngs) {
    GList* list = nullptr;
    for (const auto& png : pngs) {
        GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
        if (!loader) continue;
        // Closing tells the loader that no more data follows, so a truncated image shows up as a
        // failure there and not in the write.
        const bool ok = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()),
                                                png.size(), nullptr) &&
                        gdk_pixbuf_loader_close(loader.get(), nullptr);
        if (!ok) continue;
        // The pixbuf belongs to the loader, which is released at the end of this pass, so the list
        // takes its own reference.
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get()))
            list = g_list_append(list, g_object_ref(pixbuf));
    }
    return list;
}

}  // namespace

GtkWidget* make_window(GtkApplication* app, GtkShell& shell) {
    const WindowConfig& config = shell.config_.window;
    GtkWidget* widget = gtk_application_window_new(app);
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, config.width, config.height);
    GdkGeometry geometry{};
    geometry.min_width = config.min_width;
    geometry.min_height = config.min_height;
    // The mask makes GTK read only the two minimum fields; the zeros in the rest set no limit.
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    // An empty list is null, so the icons stay untouched. GTK keeps its own references, which is
    // why the list can be freed in full.
    if (GList* icons = icon_list(config.icon_pngs)) {
        gtk_window_set_icon_list(window, icons);
        gtk_window_set_default_icon_list(icons);
        g_list_free_full(icons, g_object_unref);
    }
    // Closing the window takes the same path as exit_app, so the page's last writes are kept.
    g_signal_connect(widget, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer user) -> gboolean {
                         static_cast<GtkShell*>(user)->quit();
                         // TRUE stops GTK from destroying the window right away; finish() does
                         // that once the storage wait is over.
                         return TRUE;
                     }),
                     &shell);
    return widget;
}

}  // namespace lumora::platform
