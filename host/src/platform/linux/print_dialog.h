// Printing from the page: window.print() opens the system print dialog over the window, and the page hears
// "afterprint" once the dialog was cancelled or the print job has been handed over.
#pragma once

#include <webkit2/webkit2.h>

namespace lumora::platform {

void install_print_dialog(WebKitWebView* view);

}  // namespace lumora::platform
