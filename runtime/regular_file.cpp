#include "runtime/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "runtime/system_error.h"

namespace {

#ifdef _WIN32
// A device's name (CON, COM1, ...) opens it from any folder, and opening one
// has effects of its own, so the name is looked at before it is opened.
constexpr bool kLookBeforeOpening = true;
using Stat = struct _stat64;
int StatPath(const std::filesystem::path& path, Stat& st)
{
    return _wstat64(path.c_str(), &st);
}
int StatOpen(int fd, Stat& st)
{
    return _fstat64(fd, &st);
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
bool IsRegular(const Stat& st)
{
    return (st.st_mode & _S_IFMT) == _S_IFREG;
}
#else
// The open itself is the one look at the name: O_NONBLOCK and O_NOCTTY keep
// it from waiting or from taking a terminal, and what it opened is refused
// on the open file before anything is read. A device's own open still runs
// (a serial line raises its control lines), which only a device named on
// purpose meets; a look before the open would cost a second lookup of every
// file read.
constexpr bool kLookBeforeOpening = false;
using Stat = struct stat;
int StatPath(const std::filesystem::path& path, Stat& st)
{
    return ::stat(path.c_str(), &st);
}
int StatOpen(int fd, Stat& st)
{
    return ::fstat(fd, &st);
}
// O_NONBLOCK so that a FIFO without a writer opens at once instead of
// waiting for ever (on the regular file that is read, it changes nothing);
// O_NOCTTY so that a terminal never becomes ours.
int OpenForReading(const std::filesystem::path& path)
{
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
void Close(int fd)
{
    ::close(fd);
}
bool IsRegular(const Stat& st)
{
    return S_ISREG(st.st_mode);
}
#endif

} // namespace

RegularFile::RegularFile(const std::filesystem::path& path)
{
    // A failed look is left to the open to report.
    Stat st {};
    if (kLookBeforeOpening && StatPath(path, st) == 0 && !IsRegular(st))
        throw NotRegularFileError();

    errno = 0;
    m_fd = OpenForReading(path);
    if (m_fd < 0) {
        // A socket, or a device without a driver, cannot be opened at all.
        const int err = errno;
        if (!kLookBeforeOpening && StatPath(path, st) == 0 && !IsRegular(st))
            throw NotRegularFileError();
        throw SystemError(err, path);
    }
    // The path may name something else by now; the open file decides.
    const bool looked = StatOpen(m_fd, st) == 0;
    if (!looked || !IsRegular(st)) {
        const int err = looked ? 0 : errno;
        Close(m_fd);
        if (!looked)
            throw SystemError(err, path);
        throw NotRegularFileError();
    }
    m_size = static_cast<std::uint64_t>(st.st_size);
}

RegularFile::~RegularFile()
{
    Close(m_fd);
}

std::size_t RegularFile::read(char* data, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
#ifdef _WIN32
        const auto asked = static_cast<unsigned>(std::min<std::size_t>(size - got, INT_MAX));
        const int n = _read(m_fd, data + got, asked);
        // _doserrno keeps what errno loses: a range that another program locked.
        if (n < 0)
            throw RuntimeError(ErrorNumberFromWindowsError(_doserrno));
#else
        const std::size_t asked = size - got;
        const ssize_t n = ::read(m_fd, data + got, asked);
#endif
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Only a missing file's error number depends on its path, and a
            // read never finds its file missing: no path is kept for it.
            throw SystemError(errno, {});
        }
        got += static_cast<std::size_t>(n);
        // A regular file's read comes back short only at its end; asking
        // again would only cost a call.
        if (static_cast<std::size_t>(n) < asked)
            break;
    }
    return got;
}
