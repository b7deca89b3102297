#include "window/session_end.h"

#include <atomic>

#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>

namespace {

// Process-wide, as the console's handler is.
std::function<void()> onEnd;
std::atomic<bool> asked = false;

void End()
{
    asked = true;
    if (onEnd)
        onEnd();
    QCoreApplication::exit(0);
}

// Runs on a thread of the system's own; the program is ended once it
// returns, so it returns only when End has run on the application's thread.
BOOL WINAPI OnConsoleEvent(DWORD)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &End, Qt::BlockingQueuedConnection);
    else
        asked = true;
    return TRUE;
}

} // namespace

void KeepEndRequests()
{
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void WhenAskedToEnd(std::function<void()> finish)
{
    onEnd = std::move(finish);
    // Windows ends the program as soon as its answer to the session's end
    // (WM_ENDSESSION) returns; Qt announces it with aboutToQuit, from within
    // that answer, and then quits, closing the windows. aboutToQuit also
    // comes at the program's own end, once its window has closed.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
        if (onEnd)
            onEnd();
    });
}

bool AskedToEnd()
{
    return asked;
}
