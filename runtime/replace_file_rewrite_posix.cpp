#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/replace_file_posix.h"

namespace ReplacePosix {

Rewrite::Rewrite(std::string_view data, off_t oldSize)
    : m_data(data)
    , m_oldSize(oldSize)
    , m_size(std::max(static_cast<off_t>(data.size()), oldSize))
    , m_page(::sysconf(_SC_PAGESIZE))
    , m_end(m_size)
    , m_turn(m_size)
{
}

std::size_t Rewrite::BlockFor(off_t bytes)
{
    return static_cast<std::size_t>(std::clamp<off_t>(bytes, 1, 64 * 1024));
}

int Rewrite::compareWith(int fd, std::size_t headLines)
{
    // A file whose size keeps changing is compared at the last size found.
    constexpr int kMostTries = 3;
    for (int attempt = 0; attempt < kMostTries; ++attempt) {
        off_t found = m_oldSize;
        if (const int err = compareFrom(fd, headLines, found))
            return err;
        if (found == m_oldSize)
            break;
        m_oldSize = found;
        m_size = std::max(static_cast<off_t>(m_data.size()), found);
        m_begin = 0;
        m_end = m_size;
        m_turn = m_size;
    }
    return 0;
}

int Rewrite::compareFrom(int fd, std::size_t headLines, off_t& found)
{
    // One byte more than the file held, so that the read of a small file
    // meets its end at once.
    const std::size_t blockBytes = BlockFor(m_oldSize + 1);
    const auto block = std::make_unique_for_overwrite<char[]>(blockBytes);
    const auto wanted = std::make_unique_for_overwrite<char[]>(blockBytes);
    off_t first = -1;
    off_t last = -1;
    // Where the old file's first lines end; where it has fewer, they take
    // in whatever is written after them.
    off_t headEnd = -1;
    std::size_t lines = 0;
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, block.get(), blockBytes, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno == EBADF ? 0 : errno;
        const auto n = static_cast<std::size_t>(got);
        for (std::size_t i = 0; lines < headLines && i < n; ++i) {
            const auto* lf = static_cast<const char*>(std::memchr(block.get() + i, '\n', n - i));
            if (!lf)
                break;
            i = static_cast<std::size_t>(lf - block.get());
            if (++lines == headLines)
                headEnd = at + static_cast<off_t>(i) + 1;
        }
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
        // A regular file's read comes back short only at its end.
        if (n < blockBytes)
            break;
    }
    found = at;
    if (found != m_oldSize)
        return 0;
    // Bytes beyond the old end are all new.
    if (m_size > m_oldSize) {
        last = m_size - 1;
        if (first < 0)
            first = m_oldSize;
    }
    m_begin = first < 0 ? 0 : first;
    m_end = first < 0 ? 0 : last + 1;
    m_turn = std::clamp(headEnd < 0 ? m_size : headEnd, m_begin, m_end);
    return 0;
}

bool Rewrite::onePage(off_t from, off_t to) const
{
    return from == to || from / m_page == (to - 1) / m_page;
}

int Rewrite::writeTo(int fd, off_t from, off_t to, std::span<char> buffer) const
{
    for (off_t at = from; at < to;) {
        const auto n
            = static_cast<std::size_t>(std::min<off_t>(to - at, static_cast<off_t>(buffer.size())));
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
    const auto end = at + static_cast<off_t>(out.size());
    const auto copied = static_cast<std::size_t>(std::clamp<off_t>(dataSize - at, 0, end - at));
    if (copied > 0)
        std::memcpy(out.data(), m_data.data() + at, copied);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(copied), out.end(), ' ');
    // The padding is one line, begun on a line of its own and ended by a LF.
    const auto lineFeedAt = [&](off_t p) {
        if (p >= at && p < end)
            out[static_cast<std::size_t>(p - at)] = '\n';
    };
    if (m_size > dataSize) {
        if (dataSize > 0 && m_data.back() != '\n')
            lineFeedAt(dataSize);
        lineFeedAt(m_size - 1);
    }
}

namespace {

// The rewrite's changing steps, made by this process: the tail, flushed
// before the turn, so that a power cut after the turn finds it on disk; the
// turn; a flush; the cut. left says what the file may hold before them, and
// then what it holds at a failure. 0 or the errno of the failed step.
int ApplyRewrite(
    int fd, const Rewrite& rewrite, off_t newSize, std::span<char> buffer, FileLeft& left)
{
    if (rewrite.turn() < rewrite.end()) {
        // The file's first lines are the old ones until the turn.
        if (left == FileLeft::AsItWas)
            left = FileLeft::OldOrNew;
        if (const int err = rewrite.writeTo(fd, rewrite.turn(), rewrite.end(), buffer))
            return err;
        if (rewrite.begin() < rewrite.turn() && ::fsync(fd) != 0)
            return errno;
    }
    // A write within one page that fails has written nothing.
    if (!rewrite.turnsInOneWrite())
        left = FileLeft::Mixed;
    if (const int err = rewrite.writeTo(fd, rewrite.begin(), rewrite.turn(), buffer))
        return err;
    left = FileLeft::NewNotOnDisk;
    if (::fsync(fd) != 0)
        return errno;
    // A file system that cannot cut a file (FAT refuses) keeps the line of
    // spaces, which changes nothing that is read. Once the new bytes are on
    // disk the cut needs no flush of its own: either size reads the same.
    if (rewrite.size() > newSize) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, newSize);
    }
    return 0;
}

// Closes every descriptor but keep: with close_range, where the kernel has
// it (Linux 5.9 on), else one by one up to the limit on descriptors.
void CloseAllBut(int keep)
{
    const auto kept = static_cast<unsigned>(keep);
    if ((kept == 0 || ::close_range(0, kept - 1, 0) == 0) && ::close_range(kept + 1, ~0U, 0) == 0)
        return;
    rlimit limit {};
    const rlim_t most = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        ? std::min<rlim_t>(limit.rlim_cur, rlim_t { 1 } << 20)
        : rlim_t { 1 } << 20;
    for (int fd = 0; static_cast<rlim_t>(fd) < most; ++fd) {
        if (fd != keep)
            ::close(fd);
    }
}

// The copy's first steps, before any signal may reach it: no handler of the
// program's, the signals that end the program's terminal, process group or
// session ignored, no descriptor of the program's but fd (so that its
// window, say, goes with the program), and a session of its own.
void BecomeWriter(int fd)
{
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action { };
        if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_DFL
            || action.sa_handler == SIG_IGN)
            continue;
        action = {};
        action.sa_handler = SIG_DFL;
        ::sigaction(signal, &action, nullptr);
    }
    for (const int signal : { SIGTERM, SIGINT, SIGHUP, SIGPIPE }) {
        struct sigaction ignore { };
        ignore.sa_handler = SIG_IGN;
        ::sigaction(signal, &ignore, nullptr);
    }
    CloseAllBut(fd);
    ::setsid();
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// A copy of this process that writes for it, as BecomeWriter makes it: its
// pid here, 0 in the copy, -1 with errno where none can be made. Its end
// sends no signal, so that nothing the program does with SIGCHLD (ignore it,
// or wait for any child) can take its exit status away: a wait for it by its
// pid, with __WALL, alone sees it.
pid_t StartWriter(int fd)
{
    sigset_t all;
    ::sigfillset(&all);
    sigset_t before;
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const auto pid = static_cast<pid_t>(::syscall(SYS_clone, 0L, nullptr, nullptr, nullptr, 0L));
    if (pid == 0) {
        BecomeWriter(fd);
        return 0;
    }
    const int err = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = err;
    return pid;
}

} // namespace

// A change within one page is one write, which a kill leaves undone or
// done. A longer one is made by a process of its own, which goes on to the
// end when this one is killed; this one waits for it, and makes the change
// itself when that process is killed. Where no such process can be made,
// the change is made here when its turn is one write, and refused before
// any byte changes when not.
Applied ApplyWhole(int fd, const Rewrite& rewrite, off_t newSize)
{
    const std::size_t bufferBytes = Rewrite::BlockFor(rewrite.end() - rewrite.begin());
    const auto buffer = std::make_unique_for_overwrite<char[]>(bufferBytes);
    const std::span<char> room(buffer.get(), bufferBytes);
    Applied applied;
    if (rewrite.withinOnePage()) {
        applied.err = ApplyRewrite(fd, rewrite, newSize, room, applied.left);
        return applied;
    }
    const pid_t child = StartWriter(fd);
    if (child == 0) {
        FileLeft left = FileLeft::AsItWas;
        ::_exit(ApplyRewrite(fd, rewrite, newSize, room, left));
    }
    if (child < 0) {
        if (!rewrite.turnsInOneWrite())
            return { .err = errno, .noWriter = true };
        applied.err = ApplyRewrite(fd, rewrite, newSize, room, applied.left);
        return applied;
    }
    // What the child may have left, wherever it stopped.
    applied.left = rewrite.turnsInOneWrite() ? FileLeft::OldOrNew : FileLeft::Mixed;
    int status = 0;
    while (::waitpid(child, &status, __WALL) < 0) {
        if (errno != EINTR) {
            applied.err = errno;
            return applied;
        }
    }
    if (WIFEXITED(status)) {
        applied.err = WEXITSTATUS(status);
        return applied;
    }
    // Ended by a signal: this process holds the same bytes.
    applied.err = ApplyRewrite(fd, rewrite, newSize, room, applied.left);
    return applied;
}

} // namespace ReplacePosix
