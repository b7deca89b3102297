// The program's command line, `strevane [FILE]`, read before any window
// exists: --help and --version are answered, and a mistake is reported, with
// no display at all.
#pragma once

#include <optional>

#include <QString>

struct CommandLine {
    // Set when the program ends at once with this status: 0 after --help or
    // --version, 2 after a usage error (both already printed).
    std::optional<int> exitCode;
    // The character file to open, as an absolute path; empty for none.
    QString file;
};

// Reads argv with the application name and version already set.
CommandLine ReadCommandLine(int argc, char* argv[]);
