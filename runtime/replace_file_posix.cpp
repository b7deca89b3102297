#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "runtime/replace_file.h"
#include "runtime/replace_file_detail.h"
#include "runtime/system_error.h"

namespace fs = std::filesystem;
using ReplaceDetail::TempFile;

namespace {

constexpr int kNameAttempts = 100;

class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    bool valid() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now, giving errno of a failed close (a late write error) or 0.
    int close() { return ::close(std::exchange(m_fd, -1)) == 0 ? 0 : errno; }

private:
    int m_fd;
};

// What stops the new file from being made or put in place, though the old
// file may still be written where it is: a folder this user cannot write to,
// or a sticky one where the file is someone else's.
bool FolderRefuses(int err)
{
    return err == EACCES || err == EPERM;
}

int WriteAll(int fd, std::string_view data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n
            = ::pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// A file system that cannot do this at all (FAT has no owners or modes,
// exFAT no extended attributes).
bool Unsupported(int err)
{
    return err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP;
}

// A failure to set an owner, group or mode that is allowed: this user may
// not give the file away, or the file system keeps no such thing.
bool Refusable(int err)
{
    return err == EPERM || err == EINVAL || Unsupported(err);
}

// The owner and group of the old file; a user who may not give a file away
// keeps at least the group where it is one of theirs. A file system without
// owners (FAT) gives every file the same one, so nothing changes there.
int KeepOwner(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        return 0;
    if (!Refusable(errno))
        return errno;
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0 || Refusable(errno))
        return 0;
    return errno;
}

// A list or value of extended attributes, read with get into a buffer that
// grows until it fits. Negative with errno set when the read fails.
template <typename Get> ssize_t ReadAttribute(std::vector<char>& buffer, Get get)
{
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return size;
        buffer.resize(static_cast<std::size_t>(size));
        const ssize_t got = get(buffer.data(), buffer.size());
        if (got >= 0 || errno != ERANGE) {
            if (got >= 0)
                buffer.resize(static_cast<std::size_t>(got));
            return got;
        }
    }
}

// Every extended attribute of the old file, its ACL (system.posix_acl_access)
// among them. What this process may not read or set is left out, and a file
// system without attributes has none to keep; any other failure (a full disk)
// fails the save.
int CopyAttributes(const fs::path& from, int to)
{
    std::vector<char> names;
    if (ReadAttribute(
            names, [&](char* b, std::size_t n) { return ::listxattr(from.c_str(), b, n); })
        < 0)
        return Unsupported(errno) || errno == EACCES ? 0 : errno;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::char_traits<char>::length(name) + 1;
        const ssize_t size = ReadAttribute(
            value, [&](char* b, std::size_t n) { return ::getxattr(from.c_str(), name, b, n); });
        if (size < 0) {
            if (errno == ENODATA || errno == EACCES || errno == EPERM)
                continue;
            return errno;
        }
        if (::fsetxattr(to, name, value.data(), value.size(), 0) == 0)
            continue;
        if (Unsupported(errno))
            return 0;
        if (errno != EPERM && errno != EACCES)
            return errno;
    }
    return 0;
}

// Makes fd what the old file was apart from its bytes. The owner comes first,
// as a change of owner drops the set-user and set-group bits.
int TakeIdentity(int fd, const fs::path& oldPath, const struct stat* old)
{
    if (!old)
        return 0;
    if (const int err = KeepOwner(fd, *old))
        return err;
    if (const int err = CopyAttributes(oldPath, fd))
        return err;
    if (::fchmod(fd, old->st_mode & 07777) != 0 && !Unsupported(errno))
        return errno;
    return 0;
}

// The folder that holds target, open for making files in it and for flushing
// its entries. A folder this user may search but not read cannot be flushed.
struct Folder {
    Fd fd;
    bool flushable = true;
};

int OpenFolder(const fs::path& target, Folder& folder)
{
    const fs::path path = target.has_parent_path() ? target.parent_path() : fs::path(".");
    folder.fd.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd.valid())
        return 0;
    if (errno != EACCES)
        return errno;
    folder.flushable = false;
    folder.fd.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder.fd.valid() ? 0 : errno;
}

// Flushes the folder's entries, where it can be; some file systems cannot
// flush a folder and say so with EINVAL.
int FlushFolder(const Folder& folder)
{
    if (folder.flushable && ::fsync(folder.fd.get()) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

// How ReplaceFile ended: done, failed with an errno, or turned away by the
// folder before the old file was touched.
struct Outcome {
    int err = 0;
    bool folderRefused = false;
};

// The new file, holding all of data with the old file's owner, attributes and
// mode and flushed, under a name of its own in folder: made unnamed and named
// only once whole, so that a save cut off leaves behind no part-written file,
// or (where the file system has no unnamed files) named from the start.
// On success tempName is that name; on failure nothing is left.
Outcome MakeTemp(const Folder& folder, const fs::path& target, const struct stat* old,
    std::string_view data, TempFile kind, std::string& tempName)
{
    const mode_t mode = old ? 0600 : 0666; // a new file takes the umask
    const std::string name = target.filename().string();
    std::mt19937 random(std::random_device {}());

    if (kind == TempFile::Unnamed) {
        Fd fd(::openat(folder.fd.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (!fd.valid() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return { errno, FolderRefuses(errno) };
        if (fd.valid()) {
            if (int err = TakeIdentity(fd.get(), target, old); err != 0)
                return { err };
            if (int err = WriteAll(fd.get(), data); err != 0)
                return { err };
            if (::fsync(fd.get()) != 0)
                return { errno };
            const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
            for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
                tempName = ReplaceDetail::TempName(name, random);
                if (::linkat(AT_FDCWD, self.c_str(), folder.fd.get(), tempName.c_str(),
                        AT_SYMLINK_FOLLOW)
                    == 0) {
                    if (const int err = fd.close(); err != 0) {
                        ::unlinkat(folder.fd.get(), tempName.c_str(), 0);
                        return { err };
                    }
                    return {};
                }
                if (errno != EEXIST)
                    break;
            }
            // Without /proc the unnamed file cannot be given a name.
            if (errno != ENOENT && errno != EPERM && errno != EEXIST)
                return { errno };
        }
    }

    Fd fd;
    for (int attempt = 0; attempt < kNameAttempts && !fd.valid(); ++attempt) {
        tempName = ReplaceDetail::TempName(name, random);
        fd.reset(::openat(folder.fd.get(), tempName.c_str(),
            O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode));
        if (!fd.valid() && errno != EEXIST)
            return { errno, FolderRefuses(errno) };
    }
    if (!fd.valid())
        return { EEXIST };
    int err = TakeIdentity(fd.get(), target, old);
    if (err == 0)
        err = WriteAll(fd.get(), data);
    if (err == 0 && ::fsync(fd.get()) != 0)
        err = errno;
    if (const int closeErr = fd.close(); err == 0)
        err = closeErr;
    if (err != 0)
        ::unlinkat(folder.fd.get(), tempName.c_str(), 0);
    return { err };
}

// The atomic replace: a whole new file takes the old one's place in one
// rename, and the folder is flushed so that the new name survives a power cut.
Outcome ReplaceFile(
    const fs::path& target, const struct stat* old, std::string_view data, TempFile kind)
{
    Folder folder;
    if (const int err = OpenFolder(target, folder))
        return { err };
    std::string tempName;
    const Outcome made = MakeTemp(folder, target, old, data, kind, tempName);
    if (made.err != 0)
        return made;
    if (::renameat(folder.fd.get(), tempName.c_str(), folder.fd.get(), target.filename().c_str())
        != 0) {
        const int err = errno;
        ::unlinkat(folder.fd.get(), tempName.c_str(), 0);
        return { err, FolderRefuses(err) };
    }
    return { FlushFolder(folder) };
}

// Whether this process may make a file size bytes long: writes past the
// limit (RLIMIT_FSIZE) would fail only part-way through.
bool WithinFileSizeLimit(off_t size)
{
    rlimit limit {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || static_cast<rlim_t>(size) <= limit.rlim_cur;
}

// What an in-place rewrite makes the file hold before it is cut to its new
// size: the new bytes, then a line feed for every old byte beyond them, which
// readers take for empty lines. Only its bytes in [begin, end) differ from
// the file's.
class Rewrite {
public:
    Rewrite(std::string_view data, off_t oldSize)
        : m_data(data)
        , m_size(std::max(static_cast<off_t>(data.size()), oldSize))
        , m_end(m_size)
    {
    }

    off_t size() const { return m_size; }
    off_t begin() const { return m_begin; }
    off_t end() const { return m_end; }

    // Narrows [begin, end) to the bytes that differ from what fd holds, read
    // a block at a time so that memory does not follow the file. A file this
    // process may not read keeps the whole range.
    int compareWith(int fd, off_t oldSize)
    {
        std::vector<char> block(kBlockBytes);
        std::vector<char> wanted(kBlockBytes);
        off_t first = -1;
        off_t last = -1;
        for (off_t at = 0; at < oldSize;) {
            const ssize_t got = ::pread(fd, block.data(), block.size(), at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return errno == EBADF ? 0 : errno;
            if (got == 0)
                break;
            const auto n = static_cast<std::size_t>(got);
            fill(at, std::span(wanted.data(), n));
            if (std::memcmp(block.data(), wanted.data(), n) != 0) {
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

    // Whether [begin, end) lies in one page, which one write changes whole:
    // Linux stops a write between pages when the process is killed.
    bool withinOnePage() const
    {
        const off_t page = ::sysconf(_SC_PAGESIZE);
        return m_begin == m_end || m_begin / page == (m_end - 1) / page;
    }

    // Writes [begin, end) into fd, a block at a time from buffer; no call
    // here allocates, so that a forked child may make it. errno of a failed
    // write, or 0.
    int writeTo(int fd, std::span<char> buffer) const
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

    static constexpr std::size_t kBlockBytes = 64 * 1024;

private:
    // The bytes at [at, at + out.size()).
    void fill(off_t at, std::span<char> out) const
    {
        const auto dataSize = static_cast<off_t>(m_data.size());
        std::size_t i = 0;
        for (; i < out.size() && at + static_cast<off_t>(i) < dataSize; ++i)
            out[i] = m_data[static_cast<std::size_t>(at) + i];
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.end(), '\n');
    }

    std::string_view m_data;
    off_t m_size;
    off_t m_begin = 0;
    off_t m_end;
};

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
    if (rewrite.size() > newSize)
        (void)::ftruncate(fd, newSize);
    return 0;
}

// ApplyRewrite where a kill cannot stop it part-way. A change within one
// page is one write, which a kill leaves undone or done. A longer one is
// made by a child process of its own session, which goes on to the end when
// this one is killed and ignores what would end the program's terminal or
// process group; this one waits for it. Where no child can be made, the
// change is made here.
int ApplyWhole(int fd, const Rewrite& rewrite, off_t newSize)
{
    std::vector<char> buffer(Rewrite::kBlockBytes);
    if (rewrite.withinOnePage())
        return ApplyRewrite(fd, rewrite, newSize, buffer);
    const pid_t child = ::fork();
    if (child < 0)
        return ApplyRewrite(fd, rewrite, newSize, buffer);
    if (child == 0) {
        ::setsid();
        for (const int signal : { SIGTERM, SIGINT, SIGHUP, SIGPIPE })
            ::signal(signal, SIG_IGN);
        ::_exit(ApplyRewrite(fd, rewrite, newSize, buffer));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return errno;
    }
    // A child ended by a signal may have left the change part-made.
    return WIFEXITED(status) ? WEXITSTATUS(status) : EIO;
}

// For a file whose identity is its inode (more than one hard link) or whose
// folder takes no new file: the old file is rewritten where it is, and holds
// the old bytes or the new ones whole whenever this process is killed. Room
// for the new bytes is reserved first without changing the file's size, so
// that a full disk fails before any byte changes. Only the bytes that differ
// are written, so that a change of levels stays within the one disk sector
// that holds them; a power cut in that write leaves the sector old or new.
// Against a power cut in a longer write, a whole copy of the new bytes is
// flushed beside the file first, where the folder takes new files (folder
// given), and removed once the file is on disk.
int RewriteInPlace(
    const Folder* folder, const fs::path& target, const struct stat& old, std::string_view data)
{
    // Read as well, to find what differs; a file this user may only write
    // is written whole.
    Fd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid() && errno == EACCES)
        fd.reset(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid())
        return errno;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    const auto newSize = static_cast<off_t>(data.size());
    Rewrite rewrite(data, st.st_size);
    if (const int err = rewrite.compareWith(fd.get(), st.st_size))
        return err;
    if (rewrite.size() > st.st_size) {
        if (!WithinFileSizeLimit(rewrite.size()))
            return EFBIG;
        if (::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, rewrite.size()) != 0
            && !Unsupported(errno))
            return errno;
    }

    // The copy is a safeguard only: a folder that refuses it, or a disk too
    // full for it, leaves it out.
    std::string copy;
    if (folder) {
        const Outcome made = MakeTemp(*folder, target, &old, data, TempFile::Unnamed, copy);
        if (made.folderRefused || made.err == ENOSPC || made.err == EDQUOT)
            copy.clear();
        else if (made.err != 0)
            return made.err;
        else if (const int err = FlushFolder(*folder)) {
            ::unlinkat(folder->fd.get(), copy.c_str(), 0);
            return err;
        }
    }
    // A write that fails part-way leaves the copy, which holds the new bytes.
    if (const int err = ApplyWhole(fd.get(), rewrite, newSize))
        return err;
    if (const int err = fd.close())
        return err;
    // A copy that a power cut brings back is harmless: its folder needs no
    // flush for its removal.
    if (!copy.empty())
        ::unlinkat(folder->fd.get(), copy.c_str(), 0);
    return 0;
}

void WriteFile(const fs::path& target, std::string_view data, TempFile kind)
{
    struct stat old;
    bool exists = true;
    if (::stat(target.c_str(), &old) != 0) {
        if (errno != ENOENT)
            throw SystemError(errno, target);
        exists = false;
    }
    int err = 0;
    if (exists && old.st_nlink > 1) {
        Folder folder;
        err = OpenFolder(target, folder);
        if (err == 0)
            err = RewriteInPlace(&folder, target, old, data);
    } else {
        const Outcome replaced = ReplaceFile(target, exists ? &old : nullptr, data, kind);
        err = replaced.err;
        if (replaced.folderRefused && exists)
            err = RewriteInPlace(nullptr, target, old, data);
    }
    if (err != 0)
        throw SystemError(err, target);
}

} // namespace

void ReplaceFileContents(const fs::path& path, std::string_view bytes, TempFile first)
{
    WriteFile(ReplaceDetail::WritableTarget(path), bytes, first);
}

void ReplaceFileContents(const fs::path& path, std::string_view bytes)
{
    ReplaceFileContents(path, bytes, TempFile::Unnamed);
}
