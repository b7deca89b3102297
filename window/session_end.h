// The program's end when the system asks for it rather than the user.
//
// POSIX signals (SIGTERM, SIGINT, SIGHUP: kill, Ctrl+C, a terminal closed)
// and the session's end itself (Windows' WM_ENDSESSION, an X11 session
// manager's "die") end the program like a close that asks nothing: a read
// under way stops, a save that has begun writing finishes, and the program
// ends with status 0. A signal that was ignored when the program started
// (nohup, a background job of a shell) stays ignored.
//
// Before that, where the system gives the program a turn to ask (Windows'
// WM_QUERYENDSESSION before a logout or shutdown, an X11 session manager
// that allows interaction), changes not saved get the question that closing
// the window asks, and Cancel asks the system to keep the session going. On
// Windows the logout screen meanwhile says why the program holds it up.
#pragma once

#include <functional>

#include <QString>

class QWidget;

// From the program's first moment: a request that comes before the event
// loop runs is kept, not lost. Call once, first thing in main().
void KeepEndRequests();

// Once the application object exists: each request calls finish on the
// application's thread (it stops what runs, waits for it, and keeps the
// windows from asking anything as they close), then ends the event loop
// with status 0. Call once.
void WhenAskedToEnd(std::function<void()> finish);

// Whether the program has been asked to end, so that main() does not start
// an event loop that nothing would end.
bool AskedToEnd();

// For window, once the application object exists: at the system's turn to
// ask, with changes not saved (hasChanges), asks whether the session may end
// (mayEnd: false for Cancel, or a save that failed), while the system shows
// reason; at the session's end, calls finish as WhenAskedToEnd does. Call
// once.
struct SessionEnd {
    QWidget* window = nullptr;
    std::function<bool()> hasChanges;
    std::function<bool()> mayEnd;
    std::function<QString()> reason;
    std::function<void()> finish;
};
void WhenTheSessionEnds(SessionEnd end);

// Where the system shows why the session's end waits (Windows' logout
// screen, through ShutdownBlockReasonCreate), shows reason for window until
// the second call; elsewhere they do nothing.
void ShowWhyTheSessionWaits(QWidget* window, const QString& reason);
void StopShowingWhyTheSessionWaits(QWidget* window);
