// The one place where the operating system's failures become the program's
// error numbers: errno values, Windows' system error codes, and the codes
// the platforms' openers of a web address end with. Each cause is named
// once; anything a table does not name is 75 (Path/File access error).
#pragma once

#include <filesystem>

#include "runtime/error.h"

// The error number for errno value err met while working on path. A missing
// entry is "path not found" when the folder that should hold it is missing,
// else "file not found".
int ErrorNumberFromErrno(int err, const std::filesystem::path& path);

inline RuntimeError SystemError(int err, const std::filesystem::path& path)
{
    return RuntimeError(ErrorNumberFromErrno(err, path));
}

// The error number of the exception being handled, for the catch (...) that
// keeps any failure from ending the program: a RuntimeError's own number;
// Out of memory (7) for std::bad_alloc; a std::system_error's errno (a
// std::filesystem_error's among them) as above; Internal error (51) for
// anything else. Only inside a catch block.
int CurrentErrorNumber();

// The error number for a Windows system error code (GetLastError's). A file
// that another program holds open without sharing it is "file already open".
int ErrorNumberFromWindowsError(unsigned long code);

// The error number for a result of ShellExecute that tells a failure (32 or
// less): no program for the address is "file not found", one that cannot be
// started an invalid call.
int ErrorNumberFromShellExecute(long long code);

// The error number for a failing exit status of xdg-open: nothing found to
// open the address with is "file not found".
int ErrorNumberFromOpenerExit(int status);
