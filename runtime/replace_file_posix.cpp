#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <utility>

#include <fcntl.h>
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

// Bits for a temporary name: the clock's, and where this process's stack
// lies, which differs from one process to the next. A name is tried, never
// trusted, so it needs no random source of the system's.
std::uint64_t NameBits()
{
    const int here = 0;
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
        ^ (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&here)) << 16);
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

// The folder that holds a file, open for making files in it, looking at and
// opening the file by its name, and flushing its entries. A folder this user
// may search but not read cannot be flushed.
struct Folder {
    Fd fd;
    bool flushable = true;
};

int OpenFolder(const fs::path& file, Folder& folder)
{
    const fs::path path = file.has_parent_path() ? file.parent_path() : fs::path(".");
    folder.flushable = true;
    folder.fd.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd.valid())
        return 0;
    if (errno != EACCES)
        return errno;
    folder.flushable = false;
    folder.fd.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder.fd.valid() ? 0 : errno;
}

// The file that a write through a path reaches, symbolic links followed: its
// path, its folder open and its name there, and what it is, where it exists.
// The link itself is never replaced.
struct Target {
    fs::path path;
    Folder folder;
    std::string name;
    std::optional<struct stat> old;
};

// Finds the target of path with one look in its open folder a hop. The
// read-only check, the permission bits and the error numbers are all about
// the file that a write reaches.
void FindTarget(const fs::path& path, Target& target)
{
    constexpr int kMaxLinkHops = 40;
    target.path = path;
    for (int hop = 0;; ++hop) {
        if (const int err = OpenFolder(target.path, target.folder))
            throw SystemError(err, target.path);
        target.name = target.path.filename().string();
        struct stat st;
        if (::fstatat(target.folder.fd.get(), target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                throw SystemError(errno, target.path);
            return;
        }
        if (!S_ISLNK(st.st_mode)) {
            // The system lets root replace a file of mode 0444; that is
            // never done here.
            if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
                throw RuntimeError(Err::PermissionDenied);
            target.old = st;
            return;
        }
        if (hop == kMaxLinkHops)
            throw SystemError(ELOOP, path);
        std::string next(PATH_MAX, '\0');
        const ssize_t n
            = ::readlinkat(target.folder.fd.get(), target.name.c_str(), next.data(), next.size());
        if (n < 0)
            throw SystemError(errno, target.path);
        next.resize(static_cast<std::size_t>(n));
        target.path = next.starts_with('/') ? fs::path(next) : target.path.parent_path() / next;
    }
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

// Gives the unnamed file fd the name tempName in folder: by the descriptor
// itself where the system lets this process do so, else through /proc. 0 or
// the errno of the last try.
int NameUnnamed(int fd, const Folder& folder, const std::string& tempName)
{
    if (::linkat(fd, "", folder.fd.get(), tempName.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOENT && errno != EPERM)
        return errno;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder.fd.get(), tempName.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    return errno;
}

// The new file, holding all of data and flushed, under a name of its own in
// target's folder: made unnamed and named only once whole, so that a save
// cut off leaves behind no part-written file, or (where the file system has
// no unnamed files) named from the start. Unnamed, it is made with the mode
// it ends with (no one can open it meanwhile), named, owner-only; then it is
// given what of the old file's owner, attributes and mode it lacks, where
// old is given. On success tempName is its name; on failure nothing is left.
Outcome MakeTemp(const Target& target, const struct stat* old, mode_t mode, std::string_view data,
    TempFile kind, std::string& tempName)
{
    const Folder& folder = target.folder;
    if (kind == TempFile::Unnamed) {
        Fd fd(::openat(folder.fd.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (!fd.valid() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return { errno, FolderRefuses(errno) };
        if (fd.valid()) {
            if (int err = TakeIdentity(fd.get(), target.path, old); err != 0)
                return { err };
            if (int err = WriteAll(fd.get(), data); err != 0)
                return { err };
            if (::fsync(fd.get()) != 0)
                return { errno };
            int err = EEXIST;
            for (int attempt = 0; attempt < kNameAttempts && err == EEXIST; ++attempt) {
                tempName = ReplaceDetail::TempName(target.name, NameBits());
                err = NameUnnamed(fd.get(), folder, tempName);
            }
            if (err == 0) {
                if (const int closeErr = fd.close(); closeErr != 0) {
                    ::unlinkat(folder.fd.get(), tempName.c_str(), 0);
                    return { closeErr };
                }
                return {};
            }
            // Without /proc the unnamed file cannot be given a name.
            if (err != ENOENT && err != EPERM && err != EEXIST)
                return { err };
        }
    }

    Fd fd;
    for (int attempt = 0; attempt < kNameAttempts && !fd.valid(); ++attempt) {
        tempName = ReplaceDetail::TempName(target.name, NameBits());
        fd.reset(::openat(folder.fd.get(), tempName.c_str(),
            O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, old ? 0600 : mode));
        if (!fd.valid() && errno != EEXIST)
            return { errno, FolderRefuses(errno) };
    }
    if (!fd.valid())
        return { EEXIST };
    int err = TakeIdentity(fd.get(), target.path, old);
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
Outcome ReplaceFile(const Target& target, std::string_view data, TempFile kind)
{
    const struct stat* old = target.old ? &*target.old : nullptr;
    std::string tempName;
    // A new file takes the umask.
    const Outcome made
        = MakeTemp(target, old, old ? old->st_mode & 07777 : 0666, data, kind, tempName);
    if (made.err != 0)
        return made;
    const int folder = target.folder.fd.get();
    if (::renameat(folder, tempName.c_str(), folder, target.name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(folder, tempName.c_str(), 0);
        return { err, FolderRefuses(err) };
    }
    if (const int err = FlushFolder(target.folder))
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
// sector old or new. Where the bytes that turn the first lines span more
// than a sector, a whole copy of the new bytes is flushed beside the file
// first against a power cut, where the folder takes new files (withCopy),
// and removed once the file is on disk.
Outcome RewriteInPlace(
    const Target& target, bool withCopy, std::string_view data, std::size_t headLines)
{
    // Read as well, to find what differs; a file this user may only write
    // is written whole. By its name in its folder, never through a link
    // that has taken the name since it was looked at.
    const int folder = target.folder.fd.get();
    constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    Fd fd(::openat(folder, target.name.c_str(), O_RDWR | kFlags));
    if (!fd.valid() && errno == EACCES)
        fd.reset(::openat(folder, target.name.c_str(), O_WRONLY | kFlags));
    if (!fd.valid())
        return { errno };
    const auto newSize = static_cast<off_t>(data.size());
    Rewrite rewrite(data, target.old->st_size);
    if (const int err = rewrite.compareWith(fd.get(), headLines))
        return { err };
    const off_t oldSize = rewrite.oldSize();
    // The file holds the new bytes already: nothing to guard or write, only
    // to have them on disk.
    if (rewrite.begin() == rewrite.end() && oldSize == newSize) {
        if (::fsync(fd.get()) != 0)
            return { errno, false, FileLeft::NewNotOnDisk };
        return { fd.close(), false, FileLeft::NewNotOnDisk };
    }
    if (rewrite.size() > oldSize) {
        if (!WithinFileSizeLimit(rewrite.size()))
            return { EFBIG };
        if (::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, rewrite.size()) != 0
            && !Unsupported(errno))
            return { errno };
    }

    // The copy is a safeguard only: a folder that refuses it, or a disk too
    // full for it, leaves it out.
    std::string copy;
    if (withCopy && !rewrite.turnsInOneSector()) {
        // Owner-only: whatever the file's rights, no one else may read it.
        const Outcome made = MakeTemp(target, nullptr, 0600, data, TempFile::Unnamed, copy);
        if (made.folderRefused || made.err == ENOSPC || made.err == EDQUOT)
            copy.clear();
        else if (made.err != 0)
            return { made.err };
        else if (const int err = FlushFolder(target.folder)) {
            ::unlinkat(folder, copy.c_str(), 0);
            return { err };
        }
    }
    // A write that fails part-way leaves the copy, which holds the new bytes;
    // one refused before it began, nothing.
    const Applied applied = ApplyWhole(fd.get(), rewrite, newSize);
    if (applied.noWriter && !copy.empty())
        ::unlinkat(folder, copy.c_str(), 0);
    if (applied.err != 0)
        return { applied.err, false, applied.left, applied.noWriter };
    if (const int err = fd.close())
        return { err, false, FileLeft::NewNotOnDisk };
    // A copy that a power cut brings back is harmless: its folder needs no
    // flush for its removal.
    if (!copy.empty())
        ::unlinkat(folder, copy.c_str(), 0);
    return {};
}

void WriteFile(const fs::path& path, std::string_view data, TempFile kind, std::size_t headLines)
{
    Target target;
    FindTarget(path, target);
    Outcome outcome;
    if (target.old && target.old->st_nlink > 1) {
        outcome = RewriteInPlace(target, true, data, headLines);
    } else {
        outcome = ReplaceFile(target, data, kind);
        if (outcome.folderRefused && target.old)
            outcome = RewriteInPlace(target, false, data, headLines);
    }
    if (outcome.err == 0)
        return;
    const int number = SystemError(outcome.err, target.path).number();
    if (outcome.noWriter)
        throw NoWriterError(number);
    if (outcome.left != FileLeft::AsItWas)
        throw ReplaceError(number, outcome.left);
    throw RuntimeError(number);
}

} // namespace

void ReplaceFileContents(const fs::path& path, std::string_view bytes, TempFile first)
{
    WriteFile(path, bytes, first, kEveryLine);
}

void ReplaceFileContents(const fs::path& path, std::string_view bytes, std::size_t headLines)
{
    WriteFile(path, bytes, TempFile::Unnamed, headLines);
}
