// The program's end when the system asks for it rather than the user: on
// POSIX systems SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, a terminal closed,
// a logout); on Windows the session's end (a logout or shutdown) and the
// closing of a console the program has. Each is handled like a close that
// asks nothing: a read under way stops, a save that has begun writing
// finishes, and the program ends with status 0.
#pragma once

#include <functional>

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
