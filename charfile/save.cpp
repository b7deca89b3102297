#include "charfile/save.h"

#include <cerrno>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <QSaveFile>

#include "runtime/text.h"
#else
#include <array>
#include <random>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include "charfile/compose.h"
#include "linesel/get_lines.h"
#include "runtime/error.h"
#include "runtime/system_error.h"

namespace fs = std::filesystem;

namespace CharFile {

namespace {

constexpr int kMaxLinkHops = 40;

// The file that writing through path reaches. The read-only check, the
// permission bits and the error numbers are all about that file, and the
// link is never what gets replaced.
fs::path FollowLinks(fs::path path)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(path, ec))
            return path;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec)
            throw SystemError(ec.value(), path);
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    throw SystemError(ELOOP, path);
}

#ifdef _WIN32

QFileDevice::Permissions ToQtPermissions(fs::perms p)
{
    using P = fs::perms;
    using Q = QFileDevice;
    static const struct {
        P from;
        Q::Permission to;
    } bits[] = {
        { P::owner_read, Q::ReadOwner },
        { P::owner_write, Q::WriteOwner },
        { P::owner_exec, Q::ExeOwner },
        { P::group_read, Q::ReadGroup },
        { P::group_write, Q::WriteGroup },
        { P::group_exec, Q::ExeGroup },
        { P::others_read, Q::ReadOther },
        { P::others_write, Q::WriteOther },
        { P::others_exec, Q::ExeOther },
    };
    QFileDevice::Permissions result;
    for (const auto& b : bits) {
        if ((p & b.from) != P::none)
            result |= b.to;
    }
    return result;
}

// errno after a failed call, or fallback when the call failed without
// setting it (QSaveFile reports a short write as success).
int ErrnoOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}

// Why opening the new file beside target failed. Qt makes it with the
// system's own calls on Windows, which leave errno alone; there a folder
// that is not there is told apart, as the one cause with a number of its own.
int OpenFailure(const fs::path& target)
{
    if (errno != 0)
        return errno;
    std::error_code ec;
    return fs::is_directory(target.parent_path(), ec) ? EACCES : ENOENT;
}

// QSaveFile writes a new file beside the old one and moves it over the old
// one when every byte is on disk.
void WriteFile(const fs::path& target, const std::string& data)
{
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    const bool exists = !ec && fs::exists(status);

    QSaveFile out(FromPath(target));
    errno = 0;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw SystemError(OpenFailure(target), target);

    // Every way out below closes out: cancelWriting() makes commit() drop the
    // new file and leave the old one alone.
    const auto fail = [&](int err) {
        out.cancelWriting();
        out.commit();
        throw SystemError(err, target);
    };
    errno = 0;
    if (exists && !out.setPermissions(ToQtPermissions(status.permissions())))
        fail(ErrnoOr(EACCES));
    errno = 0;
    if (out.write(data.data(), static_cast<qint64>(data.size()))
        != static_cast<qint64>(data.size()))
        fail(ErrnoOr(ENOSPC));
    errno = 0;
    if (!out.flush())
        fail(ErrnoOr(EIO));
    errno = 0;
    if (!out.commit())
        throw SystemError(ErrnoOr(EIO), target);
}

#else

constexpr std::string_view kTempInfix = ".strevane-save-";
constexpr std::size_t kMaxNameBytes = 255;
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

// The owner and group of the old file; a user who may not give a file away
// keeps at least the group where it is one of theirs.
int KeepOwner(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        return 0;
    if (errno != EPERM && errno != EINVAL)
        return errno;
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0 || errno == EPERM || errno == EINVAL)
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
        return errno == ENOTSUP || errno == EACCES ? 0 : errno;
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
        if (errno == ENOTSUP)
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
    if (::fchmod(fd, old->st_mode & 07777) != 0)
        return errno;
    return 0;
}

std::string TempName(const std::string& name, std::mt19937& random)
{
    static constexpr std::string_view letters
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t kRandomLetters = 6;
    std::string temp = name.substr(0, kMaxNameBytes - kTempInfix.size() - kRandomLetters);
    temp += kTempInfix;
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    for (std::size_t i = 0; i < kRandomLetters; ++i)
        temp += letters[pick(random)];
    return temp;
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
                tempName = TempName(name, random);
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
        tempName = TempName(name, random);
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
    // Some file systems cannot flush a folder and say so with EINVAL.
    if (folder.flushable && ::fsync(folder.fd.get()) != 0 && errno != EINVAL)
        return { errno };
    return {};
}

// Reserves room for size bytes, so that a full disk or a file-size limit
// fails here, before any byte of the old file changes. posix_fallocate may
// grow the file (zeros past its end) before it fails; cutting it back to its
// old size leaves it as it was.
int Reserve(int fd, off_t oldSize, off_t size)
{
    if (size == 0)
        return 0;
    const int err = ::posix_fallocate(fd, 0, size);
    if (err == 0 || err == EOPNOTSUPP)
        return 0;
    if (size > oldSize && ::ftruncate(fd, oldSize) != 0)
        return errno;
    return err;
}

// For a file whose identity is its inode (more than one hard link) or whose
// folder takes no new file: the old file is rewritten where it is, once room
// for the new bytes has been reserved.
int RewriteInPlace(const fs::path& target, std::string_view data)
{
    Fd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid())
        return errno;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    const auto size = static_cast<off_t>(data.size());
    if (const int err = Reserve(fd.get(), st.st_size, size))
        return err;
    if (const int err = WriteAll(fd.get(), data))
        return err;
    if (::ftruncate(fd.get(), size) != 0)
        return errno;
    if (::fsync(fd.get()) != 0)
        return errno;
    return fd.close();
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
        err = RewriteInPlace(target, data);
    } else {
        const Outcome replaced = ReplaceFile(target, exists ? &old : nullptr, data, kind);
        err = replaced.err;
        if (replaced.folderRefused && exists)
            err = RewriteInPlace(target, data);
    }
    if (err != 0)
        throw SystemError(err, target);
}

#endif

// The checks of every save; the text with its final line end.
std::pair<fs::path, std::string> Prepare(const fs::path& filename, std::string_view textToSave)
{
    fs::path target = FollowLinks(filename);

    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    const bool exists = !ec && fs::exists(status);
    if (ec && ec.value() != ENOENT)
        throw SystemError(ec.value(), target);
    // The system lets root replace a file of mode 0444; this program never
    // does, as it never writes a read-only file on Windows.
    constexpr fs::perms anyWrite
        = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (exists && (status.permissions() & anyWrite) == fs::perms::none)
        throw RuntimeError(Err::PermissionDenied);

    std::string data(textToSave);
    data += "\r\n";
    return { std::move(target), std::move(data) };
}

} // namespace

void SaveString(const fs::path& filename, std::string_view textToSave)
{
    const auto [target, data] = Prepare(filename, textToSave);
#ifdef _WIN32
    WriteFile(target, data);
#else
    WriteFile(target, data, TempFile::Unnamed);
#endif
}

#ifndef _WIN32
void SaveString(const fs::path& filename, std::string_view textToSave, TempFile first)
{
    const auto [target, data] = Prepare(filename, textToSave);
    WriteFile(target, data, first);
}
#endif

namespace {

// Whether file may still be saved over: nothing when line 0 can be fetched
// and passes the version check. An empty file has no version line.
std::optional<Refused> Refusal(const fs::path& file)
{
    std::string version;
    try {
        version = GetLines::GetLinesText(file, std::to_string(kVersionLine));
    } catch (const RuntimeError& e) {
        if (e.number() != Err::InputPastEnd)
            return Refused { { e.number(), e.description() } };
    }
    if (!PassesVersionCheck(version))
        return Refused { { 0, "Invalid MPC File" } };
    return std::nullopt;
}

} // namespace

SaveOutcome Save(const fs::path& file, const Levels& levels, std::string_view w)
{
    if (auto refused = Refusal(file))
        return *refused;
    Saved saved { ComposeText(file, levels, w) };
    try {
        SaveString(file, saved.text);
    } catch (const RuntimeError& e) {
        return Failed { { e.number(), e.description() } };
    }
    return saved;
}

} // namespace CharFile
