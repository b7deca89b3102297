// The one place where the operating system's failures become the program's
// error numbers, each cause once; anything it does not name is 75.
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
