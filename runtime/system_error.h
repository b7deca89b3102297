// The one place where the operating system's failures become the program's
// error numbers: missing folder 76, missing file 53, no permission 70,
// read-only file system 75, no space or file too large 61, an I/O error 57,
// anything else 75.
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
