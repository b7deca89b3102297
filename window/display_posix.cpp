#include "window/display.h"

#include <cstdio>

#include <QtGlobal>

bool CanShowWindows(bool displayNamed)
{
    if (!displayNamed && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("strevane: no display to show the window on (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set; xvfb-run strevane runs it without one)\n",
            stderr);
        return false;
    }
    return true;
}
