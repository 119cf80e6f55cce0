// Owning pointer for GObject instances.
#pragma once

#include <glib-object.h>

#include <memory>

namespace lumora::platform {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace lumora::platform
