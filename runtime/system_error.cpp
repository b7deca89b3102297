#include "runtime/system_error.h"

#include <cerrno>
#include <system_error>

int ErrorNumberFromErrno(int err, const std::filesystem::path& path)
{
    switch (err) {
    case ENOENT: {
        std::error_code ec;
        const auto folder
            = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
        return std::filesystem::is_directory(folder, ec) ? Err::FileNotFound : Err::PathNotFound;
    }
    case ENOTDIR:
        return Err::PathNotFound;
    case EACCES:
    case EPERM:
        return Err::PermissionDenied;
    case EROFS:
        return Err::PathFileAccess;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return Err::DiskFull;
    case EIO:
        return Err::DeviceIO;
    default:
        return Err::PathFileAccess;
    }
}
