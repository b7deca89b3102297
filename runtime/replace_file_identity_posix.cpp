#include <cerrno>
#include <string>
#include <vector>

#include <sys/xattr.h>
#include <unistd.h>

#include "runtime/replace_file_posix.h"

namespace fs = std::filesystem;

namespace ReplacePosix {

namespace {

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

// A list or value of extended attributes, read with get into buffer, which
// grows only when it is too small. Negative with errno set when the read
// fails.
template <typename Get> ssize_t ReadAttribute(std::vector<char>& buffer, Get get)
{
    for (;;) {
        const ssize_t got = get(buffer.data(), buffer.size());
        if (got >= 0 || errno != ERANGE)
            return got;
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return size;
        buffer.resize(static_cast<std::size_t>(size) + 1);
    }
}

// Every extended attribute of the old file, its ACL (system.posix_acl_access)
// among them. What this process may not read or set is left out, and a file
// system without attributes has none to keep; any other failure (a full disk)
// fails the save. The buffers hold what a file has as a rule, so that each
// attribute costs one read.
int CopyAttributes(const fs::path& from, int to)
{
    constexpr std::size_t kBufferBytes = 1024;
    std::vector<char> names(kBufferBytes);
    const ssize_t listed = ReadAttribute(
        names, [&](char* b, std::size_t n) { return ::listxattr(from.c_str(), b, n); });
    if (listed < 0)
        return Unsupported(errno) || errno == EACCES ? 0 : errno;
    std::vector<char> value(kBufferBytes);
    for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
        const char* name = names.data() + at;
        at += std::char_traits<char>::length(name) + 1;
        const ssize_t size = ReadAttribute(
            value, [&](char* b, std::size_t n) { return ::getxattr(from.c_str(), name, b, n); });
        if (size < 0) {
            if (errno == ENODATA || errno == EACCES || errno == EPERM)
                continue;
            return errno;
        }
        if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) == 0)
            continue;
        if (Unsupported(errno))
            return 0;
        if (errno != EPERM && errno != EACCES)
            return errno;
    }
    return 0;
}

} // namespace

bool Unsupported(int err)
{
    return err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP;
}

int TakeIdentity(int fd, const fs::path& oldPath, const struct stat* old)
{
    if (!old)
        return 0;
    // One look shows what differs: a new file is this user's, with the mode
    // it was made with less the umask.
    struct stat made;
    if (::fstat(fd, &made) != 0)
        return errno;
    // The owner comes first, as a change of owner drops the set-user and
    // set-group bits.
    const bool owned = made.st_uid != old->st_uid || made.st_gid != old->st_gid;
    if (owned) {
        if (const int err = KeepOwner(fd, *old))
            return err;
    }
    if (const int err = CopyAttributes(oldPath, fd))
        return err;
    if ((owned || (made.st_mode & 07777) != (old->st_mode & 07777))
        && ::fchmod(fd, old->st_mode & 07777) != 0 && !Unsupported(errno))
        return errno;
    return 0;
}

} // namespace ReplacePosix
