#include "runtime/regular_file_detail.h"

#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "runtime/system_error.h"

namespace RegularFileDetail {

// A device's name (CON, COM1, ...) opens it from any folder, and opening one
// has effects of its own, so the name is looked at before it is opened.
const bool kLookBeforeOpening = true;

namespace {

std::optional<Look> Looked(int result, const struct _stat64& st)
{
    if (result != 0)
        return std::nullopt;
    return Look { (st.st_mode & _S_IFMT) == _S_IFREG, static_cast<std::uint64_t>(st.st_size) };
}

} // namespace

std::optional<Look> LookAtName(const std::filesystem::path& path)
{
    struct _stat64 st { };
    return Looked(_wstat64(path.c_str(), &st), st);
}

std::optional<Look> LookAtOpenFile(int fd)
{
    struct _stat64 st { };
    return Looked(_fstat64(fd, &st), st);
}

// Opened by CreateFileW rather than _wopen, whose errno tells a file that
// another program holds open without sharing from one that may not be read.
int OpenForReading(const std::filesystem::path& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw RuntimeError(ErrorNumberFromWindowsError(GetLastError()));
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(file);
    return fd;
}

void Close(int fd)
{
    _close(fd);
}

std::size_t ReadSome(int fd, char* data, std::size_t size, std::uint64_t offset)
{
    if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0)
        throw RuntimeError(ErrorNumberFromWindowsError(_doserrno));
    const int n = _read(fd, data, static_cast<unsigned>(size));
    // _doserrno keeps what errno loses: a range that another program locked.
    if (n < 0)
        throw RuntimeError(ErrorNumberFromWindowsError(_doserrno));
    return static_cast<std::size_t>(n);
}

} // namespace RegularFileDetail
