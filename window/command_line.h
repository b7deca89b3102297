// The program's command line, `strevane [options] [FILE]`, read before any
// window exists: --help, --help-all and --version are answered, and a mistake
// is reported, with no display at all. Qt's own options (-platform, -style,
// -display, -session, ...) are known here and left in argv for Qt to take.
#pragma once

#include <optional>

#include <QString>

struct CommandLine {
    // Set when the program ends at once with this status: 0 after --help or
    // --version, 2 after a usage error (both already printed).
    std::optional<int> exitCode;
    // The character file to open, as an absolute path; empty for none.
    QString file;
    // Whether Qt is told where to show windows (-platform or -display), so
    // that no display in the environment is needed.
    bool displayNamed = false;
};

// Reads argv with the application name and version already set.
CommandLine ReadCommandLine(int argc, char* argv[]);
