#include "runtime/regular_file_detail.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/system_error.h"

namespace RegularFileDetail {

// The open itself is the one look at the name: O_NONBLOCK and O_NOCTTY keep
// it from waiting or from taking a terminal, and what it opened is refused
// on the open file before anything is read. A device's own open still runs
// (a serial line raises its control lines), which only a device named on
// purpose meets; a look before the open would cost a second lookup of every
// file read.
const bool kLookBeforeOpening = false;

namespace {

std::optional<Look> Looked(int result, const struct stat& st)
{
    if (result != 0)
        return std::nullopt;
    return Look { S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size) };
}

} // namespace

std::optional<Look> LookAtName(const std::filesystem::path& path)
{
    struct stat st { };
    return Looked(::stat(path.c_str(), &st), st);
}

std::optional<Look> LookAtOpenFile(int fd)
{
    struct stat st { };
    return Looked(::fstat(fd, &st), st);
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

std::size_t ReadSome(int fd, char* data, std::size_t size, std::uint64_t offset)
{
    for (;;) {
        const ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (n >= 0)
            return static_cast<std::size_t>(n);
        // Only a missing file's error number depends on its path, and a read
        // never finds its file missing: no path is kept for it.
        if (errno != EINTR)
            throw SystemError(errno, {});
    }
}

} // namespace RegularFileDetail
