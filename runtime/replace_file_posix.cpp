#include <cerrno>
#include <chrono>
#include <utility>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/replace_file.h"
#include "runtime/replace_file_detail.h"
#include "runtime/replace_file_posix.h"
#include "runtime/system_error.h"

namespace fs = std::filesystem;
using ReplaceDetail::TempFile;
using ReplacePosix::Applied;
using ReplacePosix::ApplyWhole;
using ReplacePosix::Rewrite;
using ReplacePosix::TakeIdentity;
using ReplacePosix::Unsupported;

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

// Bits for a temporary name, from the system's random source; where it has
// none to give, from the clock, as a name is only tried, never trusted.
std::uint64_t RandomBits()
{
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == sizeof bits)
        return bits;
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
        ^ (static_cast<std::uint64_t>(::getpid()) << 40);
}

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

// How a replace ended: done, failed with an errno (and what the file holds
// then), turned away by the folder before the old file was touched, or
// refused for want of a process to write it.
struct Outcome {
    int err = 0;
    bool folderRefused = false;
    FileLeft left = FileLeft::AsItWas;
    bool noWriter = false;
};

// The new file, holding all of data and flushed, under a name of its own in
// folder: made unnamed and named only once whole, so that a save cut off
// leaves behind no part-written file, or (where the file system has no
// unnamed files) named from the start. It is made with mode and then given
// the old file's owner, attributes and mode, where old is given. On success
// tempName is that name; on failure nothing is left.
Outcome MakeTemp(const Folder& folder, const fs::path& target, const struct stat* old, mode_t mode,
    std::string_view data, TempFile kind, std::string& tempName)
{
    const std::string name = target.filename().string();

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
                tempName = ReplaceDetail::TempName(name, RandomBits());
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
        tempName = ReplaceDetail::TempName(name, RandomBits());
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
    // Owner-only until it is the old file's; a new file takes the umask.
    const Outcome made = MakeTemp(folder, target, old, old ? 0600 : 0666, data, kind, tempName);
    if (made.err != 0)
        return made;
    if (::renameat(folder.fd.get(), tempName.c_str(), folder.fd.get(), target.filename().c_str())
        != 0) {
        const int err = errno;
        ::unlinkat(folder.fd.get(), tempName.c_str(), 0);
        return { err, FolderRefuses(err) };
    }
    if (const int err = FlushFolder(folder))
        return { err, false, FileLeft::NewNotOnDisk };
    return {};
}

// Whether this process may make a file size bytes long: writes past the
// limit (RLIMIT_FSIZE) would fail only part-way through.
bool WithinFileSizeLimit(off_t size)
{
    rlimit limit {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || static_cast<rlim_t>(size) <= limit.rlim_cur;
}

// For a file whose identity is its inode (more than one hard link) or whose
// folder takes no new file: the old file is rewritten where it is, and holds
// its old first lines or the new bytes whole whenever this process is
// killed. Room for the new bytes is reserved first without changing the
// file's size, so that a full disk fails before any byte changes. Only the
// bytes that differ are written, so that a change of levels stays within the
// one disk sector that holds them; a power cut in that write leaves the
// sector old or new. Against a power cut in a longer write, a whole copy of
// the new bytes is flushed beside the file first, where the folder takes new
// files (folder given), and removed once the file is on disk.
Outcome RewriteInPlace(
    const Folder* folder, const fs::path& target, std::string_view data, std::size_t headLines)
{
    // Read as well, to find what differs; a file this user may only write
    // is written whole.
    Fd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid() && errno == EACCES)
        fd.reset(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid())
        return { errno };
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return { errno };
    const auto newSize = static_cast<off_t>(data.size());
    Rewrite rewrite(data, st.st_size);
    if (const int err = rewrite.compareWith(fd.get(), st.st_size, headLines))
        return { err };
    // The file holds the new bytes already: nothing to guard or write, only
    // to have them on disk.
    if (rewrite.begin() == rewrite.end() && st.st_size == newSize) {
        if (::fsync(fd.get()) != 0)
            return { errno, false, FileLeft::NewNotOnDisk };
        return { fd.close(), false, FileLeft::NewNotOnDisk };
    }
    if (rewrite.size() > st.st_size) {
        if (!WithinFileSizeLimit(rewrite.size()))
            return { EFBIG };
        if (::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, rewrite.size()) != 0
            && !Unsupported(errno))
            return { errno };
    }

    // The copy is a safeguard only: a folder that refuses it, or a disk too
    // full for it, leaves it out.
    std::string copy;
    if (folder) {
        // Owner-only: whatever the file's rights, no one else may read it.
        const Outcome made
            = MakeTemp(*folder, target, nullptr, 0600, data, TempFile::Unnamed, copy);
        if (made.folderRefused || made.err == ENOSPC || made.err == EDQUOT)
            copy.clear();
        else if (made.err != 0)
            return { made.err };
        else if (const int err = FlushFolder(*folder)) {
            ::unlinkat(folder->fd.get(), copy.c_str(), 0);
            return { err };
        }
    }
    // A write that fails part-way leaves the copy, which holds the new bytes;
    // one refused before it began, nothing.
    const Applied applied = ApplyWhole(fd.get(), rewrite, newSize);
    if (applied.noWriter && !copy.empty())
        ::unlinkat(folder->fd.get(), copy.c_str(), 0);
    if (applied.err != 0)
        return { applied.err, false, applied.left, applied.noWriter };
    if (const int err = fd.close())
        return { err, false, FileLeft::NewNotOnDisk };
    // A copy that a power cut brings back is harmless: its folder needs no
    // flush for its removal.
    if (!copy.empty())
        ::unlinkat(folder->fd.get(), copy.c_str(), 0);
    return {};
}

void WriteFile(const fs::path& target, std::string_view data, TempFile kind, std::size_t headLines)
{
    struct stat old;
    bool exists = true;
    if (::stat(target.c_str(), &old) != 0) {
        if (errno != ENOENT)
            throw SystemError(errno, target);
        exists = false;
    }
    Outcome outcome;
    if (exists && old.st_nlink > 1) {
        Folder folder;
        outcome.err = OpenFolder(target, folder);
        if (outcome.err == 0)
            outcome = RewriteInPlace(&folder, target, data, headLines);
    } else {
        outcome = ReplaceFile(target, exists ? &old : nullptr, data, kind);
        if (outcome.folderRefused && exists)
            outcome = RewriteInPlace(nullptr, target, data, headLines);
    }
    if (outcome.err == 0)
        return;
    const int number = SystemError(outcome.err, target).number();
    if (outcome.noWriter)
        throw NoWriterError(number);
    if (outcome.left != FileLeft::AsItWas)
        throw ReplaceError(number, outcome.left);
    throw RuntimeError(number);
}

} // namespace

void ReplaceFileContents(const fs::path& path, std::string_view bytes, TempFile first)
{
    WriteFile(ReplaceDetail::WritableTarget(path), bytes, first, kEveryLine);
}

void ReplaceFileContents(const fs::path& path, std::string_view bytes, std::size_t headLines)
{
    WriteFile(ReplaceDetail::WritableTarget(path), bytes, TempFile::Unnamed, headLines);
}
