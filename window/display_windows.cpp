/*
 * Answers true whatever the command line named, and prints nothing.
 */
#include "window/display.h"

bool CanShowWindows(bool)
{
    return true;
}
