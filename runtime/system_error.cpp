/*
 * Turns error codes and live exceptions into the program's error numbers, mostly by searching
 * short tables of pairs. CurrentErrorNumber rethrows the exception being handled, takes its code
 * and sends it by category either to ErrorNumberFromErrno or to the platform's
 * ErrorNumberFromSystemCode, which leads back to a mapping here. Nothing is kept between calls,
 * but both functions about the current exception need an active handler.
 */
#include "runtime/system_error.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <typeinfo>
#include <utility>

#include <cxxabi.h>

namespace {

// A code and the error number it becomes.
template <typename Code> using Table = std::initializer_list<std::pair<Code, int>>;

// The first match wins, so a code listed twice would take the earlier number.
template <typename Code> int Look(Table<Code> table, Code code, int otherwise = Err::PathFileAccess)
{
    for (const auto& [from, number] : table) {
        if (from == code)
            return number;
    }
    return otherwise;
}

// The category decides how the value is read: on Windows a 5 is EIO in the generic category
// (DeviceIO) but a refused access in the system category (PermissionDenied).
int ErrorNumberFromCode(const std::error_code& code, const std::filesystem::path& path)
{
    if (code.category() == std::generic_category())
        return ErrorNumberFromErrno(code.value(), path);
    if (code.category() == std::system_category())
        return ErrorNumberFromSystemCode(code.value(), path);
    return Err::Internal;
}

} // namespace

int ErrorNumberFromErrno(int err, const std::filesystem::path& path)
{
    // ENOENT alone cannot tell a missing file from a missing folder, so it is settled on disk
    // before the table is searched.
    if (err == ENOENT) {
        // With ec the check reports failure as false instead of throwing, so a folder that cannot
        // be examined counts as missing.
        std::error_code ec;
        // A bare file name has no parent and an empty path has none either; both are judged by the
        // current folder.
        const auto folder
            = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
        return std::filesystem::is_directory(folder, ec) ? Err::FileNotFound : Err::PathNotFound;
    }
    return Look<int>(
        {
            { ENOTDIR, Err::PathNotFound },
            { EACCES, Err::PermissionDenied },
            { EPERM, Err::PermissionDenied },
            { EROFS, Err::PathFileAccess },
            { ENOSPC, Err::DiskFull },
            { EFBIG, Err::DiskFull },
#ifdef EDQUOT
            { EDQUOT, Err::DiskFull },
#endif
            { EIO, Err::DeviceIO },
        },
        err);
}

int CurrentErrorNumber()
{
    try {
        // Throws the current exception again to sort it by type; with none being handled this ends
        // the program through std::terminate.
        throw;
    } catch (const RuntimeError& e) {
        return e.number();
    } catch (const std::bad_alloc&) {
        return Err::OutOfMemory;
    } catch (const std::filesystem::filesystem_error& e) {
        // This handler must stay ahead of the one for std::system_error, its base, or the path
        // would be lost. For an operation on two paths only the first is looked at.
        return ErrorNumberFromCode(e.code(), e.path1());
    } catch (const std::system_error& e) {
        return ErrorNumberFromCode(e.code(), {});
    } catch (...) {
        return Err::Internal;
    }
}

std::string CurrentExceptionText()
{
    std::string text = "an exception of unknown type";
    // Null when the exception has no C++ type information; the text set above then stays.
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        int status = 0;
        // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
        const std::unique_ptr<char, decltype(&std::free)> name(
            abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
        text = status == 0 && name ? name.get() : type->name();
    }
    try {
        // The second throw is there to reach what(); a thrown int ends in the empty handler and
        // leaves just its type name.
        throw;
    } catch (const std::exception& e) {
        text += ": ";
        text += e.what();
    } catch (...) {
    }
    return text;
}

int ErrorNumberFromWindowsError(unsigned long code)
{
    // The codes of winerror.h, spelt out so that the table builds and is
    // tested everywhere.
    return Look<unsigned long>(
        {
            { 2, Err::FileNotFound }, // ERROR_FILE_NOT_FOUND
            { 3, Err::PathNotFound }, // ERROR_PATH_NOT_FOUND
            { 5, Err::PermissionDenied }, // ERROR_ACCESS_DENIED
            { 15, Err::PathNotFound }, // ERROR_INVALID_DRIVE
            { 19, Err::PermissionDenied }, // ERROR_WRITE_PROTECT
            { 21, Err::DeviceIO }, // ERROR_NOT_READY
            { 23, Err::DeviceIO }, // ERROR_CRC
            { 29, Err::DeviceIO }, // ERROR_WRITE_FAULT
            { 30, Err::DeviceIO }, // ERROR_READ_FAULT
            { 31, Err::DeviceIO }, // ERROR_GEN_FAILURE
            { 32, Err::FileAlreadyOpen }, // ERROR_SHARING_VIOLATION
            { 33, Err::FileAlreadyOpen }, // ERROR_LOCK_VIOLATION
            { 39, Err::DiskFull }, // ERROR_HANDLE_DISK_FULL
            { 53, Err::PathNotFound }, // ERROR_BAD_NETPATH
            { 67, Err::PathNotFound }, // ERROR_BAD_NET_NAME
            { 112, Err::DiskFull }, // ERROR_DISK_FULL
            { 223, Err::DiskFull }, // ERROR_FILE_TOO_LARGE
            { 267, Err::PathNotFound }, // ERROR_DIRECTORY
            { 1175, Err::FileAlreadyOpen }, // ERROR_UNABLE_TO_REMOVE_REPLACED
            { 1295, Err::DiskFull }, // ERROR_DISK_QUOTA_EXCEEDED
        },
        code);
}

// Kept apart from the table above because the same number can differ: 31 is a missing association
// here, a device failure there.
int ErrorNumberFromShellExecute(long long code)
{
    return Look<long long>(
        {
            { 2, Err::FileNotFound }, // ERROR_FILE_NOT_FOUND
            { 3, Err::PathNotFound }, // ERROR_PATH_NOT_FOUND
            { 5, Err::PermissionDenied }, // SE_ERR_ACCESSDENIED
            { 27, Err::FileNotFound }, // SE_ERR_ASSOCINCOMPLETE
            { 31, Err::FileNotFound }, // SE_ERR_NOASSOC
        },
        // Among the rest: a program that is no program (ERROR_BAD_FORMAT).
        code, Err::InvalidCall);
}

// Status 0 is not told apart and would give FileNotFound, so call this only after a failure.
int ErrorNumberFromOpenerExit(int status)
{
    // xdg-open: 1 a bad command line, 2 no such file, 3 no tool to open it
    // with, 4 the tool failed. Only the first is the caller's own mistake.
    return status == 1 ? Err::InvalidCall : Err::FileNotFound;
}
