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
    fs::path target = path;
    for (int hop = 0;; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(target, ec))
            break;
        if (hop == kMaxLinkHops)
            throw SystemError(ELOOP, path);
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            throw SystemError(ec.value(), target);
        target = next.is_absolute() ? next : target.parent_path() / next;
    }

    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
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

std::string TempName(const std::string& name, std::mt19937& random)
{
    static constexpr std::string_view kLetters
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t kRandomLetters = 6;
    std::string temp = name.substr(0, kMaxNameBytes - kTempInfix.size() - kRandomLetters);
    temp += kTempInfix;
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    for (std::size_t i = 0; i < kRandomLetters; ++i)
        temp += kLetters[pick(random)];
    return temp;
}

} // namespace ReplaceDetail
