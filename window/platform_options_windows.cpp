#include "window/platform_options.h"

// 2: the dark palette and title bar while Windows' apps are set to dark, and
// a switch when the setting changes.
const std::string_view kDefaultPlatform = "windows:darkmode=2";
