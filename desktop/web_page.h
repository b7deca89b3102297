// Opens the maker's web page with the platform's opener for web addresses,
// started without a window and without blocking the caller.
#pragma once

#include <functional>
#include <string>

#include "runtime/error.h"

class QObject;

namespace Desktop {

// The address that the File menu's Website item opens (a build setting).
std::string WebPageAddress();

// The opener that OpenWebPage asks, so that a failure can name it: the
// program xdg-open, found on PATH, or Windows' shell (ShellExecute), which
// starts the program registered for the address's scheme.
enum class WebOpener { XdgOpen, WindowsShell };
WebOpener WebPageOpener();

// Starts the opener for address. When it cannot be started, or (where the
// opener is a program of its own, as xdg-open is) it ends in failure, report
// is called with the failure: error 53 when there is no opener or nothing to
// open the address with. A failure that comes after the call returns is
// reported from the event loop, and only while context still exists. Nothing
// passes on to the caller.
void OpenWebPage(const std::string& address, QObject* context,
    const std::function<void(const RuntimeError&)>& report);

} // namespace Desktop
