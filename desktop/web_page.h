// Opens the maker's web page with the platform's opener for web addresses,
// started without a window and without waiting for it.
#pragma once

#include <functional>
#include <string>

#include "runtime/error.h"

namespace Desktop {

// The address that the File menu's Website item opens (a build setting).
std::string WebPageAddress();

// Starts the opener for address. When it cannot be started, report is called
// with the failure (error 53 when there is no opener), and nothing passes on.
void OpenWebPage(
    const std::string& address, const std::function<void(const RuntimeError&)>& report);

} // namespace Desktop
