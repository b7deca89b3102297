#include "window/display.h"

bool CanShowWindows()
{
    return true;
}
