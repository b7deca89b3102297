#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

#include "runtime/replace_file_posix.h"

namespace ReplacePosix {

Rewrite::Rewrite(std::string_view data, off_t oldSize)
    : m_data(data)
    , m_size(std::max(static_cast<off_t>(data.size()), oldSize))
    , m_end(m_size)
{
}

std::size_t Rewrite::BlockFor(off_t bytes)
{
    return static_cast<std::size_t>(std::clamp<off_t>(bytes, 1, 64 * 1024));
}

int Rewrite::compareWith(int fd, off_t oldSize)
{
    const std::size_t blockBytes = BlockFor(oldSize);
    const auto block = std::make_unique_for_overwrite<char[]>(blockBytes);
    const auto wanted = std::make_unique_for_overwrite<char[]>(blockBytes);
    off_t first = -1;
    off_t last = -1;
    for (off_t at = 0; at < oldSize;) {
        const ssize_t got = ::pread(fd, block.get(), blockBytes, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno == EBADF ? 0 : errno;
        if (got == 0)
            break;
        const auto n = static_cast<std::size_t>(got);
        fill(at, std::span(wanted.get(), n));
        if (std::memcmp(block.get(), wanted.get(), n) != 0) {
            std::size_t i = 0;
            while (block[i] == wanted[i])
                ++i;
            std::size_t j = n - 1;
            while (block[j] == wanted[j])
                --j;
            if (first < 0)
                first = at + static_cast<off_t>(i);
            last = at + static_cast<off_t>(j);
        }
        at += got;
    }
    // Bytes beyond the old end are all new.
    if (m_size > oldSize) {
        last = m_size - 1;
        if (first < 0)
            first = oldSize;
    }
    m_begin = first < 0 ? 0 : first;
    m_end = first < 0 ? 0 : last + 1;
    return 0;
}
bool Rewrite::withinOnePage() const
{
    const off_t page = ::sysconf(_SC_PAGESIZE);
    return m_begin == m_end || m_begin / page == (m_end - 1) / page;
}
int Rewrite::writeTo(int fd, std::span<char> buffer) const
{
    for (off_t at = m_begin; at < m_end;) {
        const auto n = static_cast<std::size_t>(
            std::min<off_t>(m_end - at, static_cast<off_t>(buffer.size())));
        fill(at, buffer.first(n));
        const ssize_t done = ::pwrite(fd, buffer.data(), n, at);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return errno;
        if (done == 0)
            return ENOSPC;
        at += done;
    }
    return 0;
}
void Rewrite::fill(off_t at, std::span<char> out) const
{
    const auto dataSize = static_cast<off_t>(m_data.size());
    std::size_t i = 0;
    for (; i < out.size() && at + static_cast<off_t>(i) < dataSize; ++i)
        out[i] = m_data[static_cast<std::size_t>(at) + i];
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.end(), '\n');
}
namespace {

// The rewrite's changing steps: the bytes that differ, a flush, and the cut
// to the new size. 0 or the errno of the failed step.
int ApplyRewrite(int fd, const Rewrite& rewrite, off_t newSize, std::span<char> buffer)
{
    if (const int err = rewrite.writeTo(fd, buffer))
        return err;
    if (::fsync(fd) != 0)
        return errno;
    // A file system that cannot cut a file (FAT refuses) keeps the line
    // feeds, which change nothing that is read. Once the new bytes are on
    // disk the cut needs no flush of its own: either size reads the same.
    if (rewrite.size() > newSize) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, newSize);
    }
    return 0;
}

} // namespace

// A change within one page is one write, which a kill leaves undone or
// done. A longer one is made by a child process of its own session, which
// goes on to the end when this one is killed and ignores what would end the
// program's terminal or process group; this one waits for it. Where no child
// can be made, the change is made here.
int ApplyWhole(int fd, const Rewrite& rewrite, off_t newSize)
{
    const std::size_t bufferBytes = Rewrite::BlockFor(rewrite.end() - rewrite.begin());
    const auto buffer = std::make_unique_for_overwrite<char[]>(bufferBytes);
    const std::span<char> room(buffer.get(), bufferBytes);
    if (rewrite.withinOnePage())
        return ApplyRewrite(fd, rewrite, newSize, room);
    const pid_t child = ::fork();
    if (child < 0)
        return ApplyRewrite(fd, rewrite, newSize, room);
    if (child == 0) {
        ::setsid();
        for (const int signal : { SIGTERM, SIGINT, SIGHUP, SIGPIPE })
            ::signal(signal, SIG_IGN);
        ::_exit(ApplyRewrite(fd, rewrite, newSize, room));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return errno;
    }
    // A child ended by a signal may have left the change part-made.
    return WIFEXITED(status) ? WEXITSTATUS(status) : EIO;
}

} // namespace ReplacePosix
