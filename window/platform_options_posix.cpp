#include "window/platform_options.h"

// The desktop's platform theme gives the colours, dark ones too.
const std::string_view kDefaultPlatform;
