// The program's start, from the command line to the end of its event loop:
// the application's names, the command line (answered and ended there when
// it asks for help or is wrong), the display check, the application with
// the platform this program names to Qt, the window, the file given, and
// the event loop. main() runs it whole; the start-up benchmark runs it too,
// and says by its steps what it leaves out.
#pragma once

#include <functional>

class Form1;

struct StartSteps {
    // The system's requests to end the program, and the session's end
    // (window/session_end.h), end it; KeepEndRequests() must have been
    // called first.
    bool endRequests = true;
    // Called with the window once it exists, before it is shown.
    std::function<void(Form1&)> made;
};

// The program's exit status.
int Start(int argc, char* argv[], const StartSteps& steps = {});
