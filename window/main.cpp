// Strevane: keeps the system's requests to end from the first moment, then
// starts (window/start.h): reads the command line, creates the application
// and its one window, opens the file given, and runs until the window is
// closed or the system asks the program to end.
#include <cstdio>
#include <exception>

#include "runtime/error.h"
#include "runtime/system_error.h"
#include "window/session_end.h"
#include "window/start.h"

int main(int argc, char* argv[])
{
    KeepEndRequests();
    // The window words every failure of its own; this is for what comes
    // before it exists, such as a display that refuses the connection.
    try {
        return Start(argc, argv);
    } catch (...) {
        std::fprintf(stderr, "strevane: %s\n", ErrorDescription(CurrentErrorNumber()).data());
        return 1;
    }
}
