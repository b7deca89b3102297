// Whether the program has a display to show its window on, asked before Qt
// would abort for the want of one: display_posix.cpp for X11 and Wayland
// systems, display_windows.cpp for Windows, which always has one.
#pragma once

// On X11 and Wayland systems a window takes DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM, or Qt's -platform or -display on the command line
// (displayNamed); without any of them this says so in one line on standard
// error and is false.
bool CanShowWindows(bool displayNamed);
