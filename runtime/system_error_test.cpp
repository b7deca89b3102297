#include "runtime/system_error.h"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

TEST(ErrorNumberFromErrno, MapsEachCause)
{
    const auto here = std::filesystem::temp_directory_path() / "strevane-missing.mpc";
    const auto gone = std::filesystem::temp_directory_path() / "strevane-no-such-folder" / "a.mpc";
    static const struct {
        int err;
        bool inMissingFolder;
        int number;
    } cases[] = {
        { ENOENT, false, Err::FileNotFound },
        { ENOENT, true, Err::PathNotFound },
        { ENOTDIR, false, Err::PathNotFound },
        { EACCES, false, Err::PermissionDenied },
        { EPERM, false, Err::PermissionDenied },
        { EROFS, false, Err::PathFileAccess },
        { ENOSPC, false, Err::DiskFull },
        { EFBIG, false, Err::DiskFull },
        { EIO, false, Err::DeviceIO },
        { EISDIR, false, Err::PathFileAccess },
        { EBUSY, false, Err::PathFileAccess },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorNumberFromErrno(c.err, c.inMissingFolder ? gone : here), c.number)
            << "errno " << c.err;
    }
}
