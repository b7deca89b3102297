// The one place where the operating system's failures become the program's
// error numbers: errno values, Windows' system error codes, and the codes
// the platforms' openers of a web address end with. Each cause is named
// once; anything a table does not name is 75 (Path/File access error).
#pragma once

#include <filesystem>
#include <string>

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
// Out of memory (7) for std::bad_alloc; for a std::system_error (a
// std::filesystem_error's among them) its code by its category: an errno of
// the generic category as above, the system category's code as the platform
// has it (ErrorNumberFromSystemCode); Internal error (51) for any other
// category (an iostream's failure) and for anything else. Only inside a
// catch block.
int CurrentErrorNumber();

// The exception being handled in words, for a trace of a fault on standard
// error: its type, and what() where it is a std::exception
// ("std::logic_error: a fault"). Only inside a catch block.
std::string CurrentExceptionText();

// The error number for a code of std::system_category(): errno on POSIX
// systems, a Windows system error code on Windows (system_error_posix.cpp,
// system_error_windows.cpp).
int ErrorNumberFromSystemCode(int code, const std::filesystem::path& path);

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
