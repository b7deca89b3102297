#include <cerrno>
#include <system_error>

#include "runtime/error.h"
#include "runtime/replace_file_detail.h"
#include "runtime/system_error.h"

namespace fs = std::filesystem;

namespace ReplaceDetail {

namespace {

constexpr int kMaxLinkHops = 40;
constexpr std::size_t kMaxNameBytes = 255;

} // namespace

fs::path WritableTarget(const fs::path& path)
{
    // The read-only check, the permission bits and the error numbers are all
    // about the file that a write reaches; the link is never replaced.
    // One look a hop: the last, at what is no link, is the file's own.
    fs::path target = path;
    fs::file_status status;
    std::error_code ec;
    for (int hop = 0;; ++hop) {
        status = fs::symlink_status(target, ec);
        if (ec || !fs::is_symlink(status))
            break;
        if (hop == kMaxLinkHops)
            throw SystemError(ELOOP, path);
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            throw SystemError(ec.value(), target);
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw SystemError(ec.value(), target);
    // The system lets root replace a file of mode 0444, and Windows lets a
    // program take a read-only file's name; neither is ever done here.
    constexpr fs::perms kAnyWrite
        = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (!ec && fs::exists(status) && (status.permissions() & kAnyWrite) == fs::perms::none)
        throw RuntimeError(Err::PermissionDenied);
    return target;
}

std::string TempName(const std::string& name, std::uint64_t random)
{
    static constexpr std::string_view kLetters
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t kRandomLetters = 6;
    std::string temp = name.substr(0, kMaxNameBytes - kTempInfix.size() - kRandomLetters);
    temp += kTempInfix;
    for (std::size_t i = 0; i < kRandomLetters; ++i, random /= kLetters.size())
        temp += kLetters[random % kLetters.size()];
    return temp;
}

} // namespace ReplaceDetail
