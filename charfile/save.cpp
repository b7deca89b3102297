#include "charfile/save.h"

#include <cerrno>
#include <system_error>

#include <QSaveFile>

#include "charfile/layout.h"
#include "linesel/get_lines.h"
#include "runtime/error.h"
#include "runtime/system_error.h"
#include "runtime/text.h"

namespace fs = std::filesystem;

namespace CharFile {

namespace {

constexpr int kMaxLinkHops = 40;

// The file that writing through path reaches. The read-only check, the
// permission bits and the error numbers are all about that file, and the
// link is never what gets replaced, whatever QSaveFile does with links.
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

} // namespace

void SaveString(const fs::path& filename, std::string_view textToSave)
{
    const fs::path target = FollowLinks(filename);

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

std::string SaveErrorPrompt(int number)
{
    const bool known = number == Err::FileAlreadyOpen || number == Err::PathNotFound;
    return std::string(known ? "Error - " : "Unknown Error - ")
        + std::string(ErrorDescription(number));
}

std::optional<std::string> SaveRefusal(const fs::path& file)
{
    std::string version;
    try {
        version = GetLines::GetLinesText(file, std::to_string(kVersionLine));
    } catch (const RuntimeError& e) {
        // An empty file reads as input past its end: there is no version line.
        if (e.number() != Err::InputPastEnd)
            return "Error - " + e.description();
    }
    if (!PassesVersionCheck(version))
        return "Error - " + std::string(kInvalidMpcCause);
    return std::nullopt;
}

} // namespace CharFile
