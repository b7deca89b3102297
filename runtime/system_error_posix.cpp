#include "runtime/system_error.h"

// std::system_category() holds errno values here.
int ErrorNumberFromSystemCode(int code, const std::filesystem::path& path)
{
    return ErrorNumberFromErrno(code, path);
}
