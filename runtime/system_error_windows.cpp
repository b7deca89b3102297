#include "runtime/system_error.h"

// std::system_category() holds GetLastError's codes here.
int ErrorNumberFromSystemCode(int code, const std::filesystem::path&)
{
    return ErrorNumberFromWindowsError(static_cast<unsigned long>(code));
}
