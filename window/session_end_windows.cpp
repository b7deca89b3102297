#include "window/session_end.h"

#include <windows.h>

#include <QWidget>

// A GUI program has no console, and Windows ends it at the session's end
// through its windows alone (WM_QUERYENDSESSION, WM_ENDSESSION), which Qt
// hands to WhenTheSessionEnds.
void KeepEndRequests() { }

void WhenAskedToEnd(std::function<void()>) { }

bool AskedToEnd()
{
    return false;
}

void ShowWhyTheSessionWaits(QWidget* window, const QString& reason)
{
    ShutdownBlockReasonCreate(
        reinterpret_cast<HWND>(window->winId()), reinterpret_cast<LPCWSTR>(reason.utf16()));
}

void StopShowingWhyTheSessionWaits(QWidget* window)
{
    ShutdownBlockReasonDestroy(reinterpret_cast<HWND>(window->winId()));
}
