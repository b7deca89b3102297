/*
 * Checks the mappings from errno values, Windows codes, opener results and live exceptions to
 * error numbers, and the text made for a trace. Most tests walk a table of cases with EXPECT_EQ,
 * so one mismatch does not keep the later cases from running. The exception tests store a function
 * that throws, call it in a try block and ask for the result inside the catch block, where the
 * exception is still being handled.
 */
#include "runtime/system_error.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <ios>
#include <new>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

TEST(ErrorNumberFromErrno, MapsEachCause)
{
    // The file need not exist: for ENOENT only the folder is looked up, and the temporary folder
    // is there.
    const auto here = std::filesystem::temp_directory_path() / "strevane-missing.mpc";
    // The test relies on this folder not existing, which turns the same ENOENT into PathNotFound.
    const auto gone = std::filesystem::temp_directory_path() / "strevane-no-such-folder" / "a.mpc";
    static const struct {
        int err;
        // Matters for ENOENT alone; the other values are mapped without looking at the path.
        // EISDIR and EBUSY, which the table does not list, check the fallback.
        bool inMissingFolder;
        int number;
    } cases[] = {
        { ENOENT, false, Err::FileNotFound },
        { ENOENT, true, Err::PathNotFound },
        { ENOTDIR, false, Err::PathNotFound },
        { EACCES, false, Err::PermissionDenied },
        { EPERM, false, Err::PermissionDenied },
        { EROFS, false, Err::PathFileAccess },
        { ENOSPC, false, Err::DiskFull },
        { EFBIG, false, Err::DiskFull },
        { EIO, false, Err::DeviceIO },
        { EISDIR, false, Err::PathFileAccess },
        { EBUSY, false, Err::PathFileAccess },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorNumberFromErrno(c.err, c.inMissingFolder ? gone : here), c.number)
            << "errno " << c.err;
    }
}

// Runs on every platform, since the mapping takes plain numbers and needs no Windows header. It
// samples the table, and 87 checks the fallback.
TEST(ErrorNumberFromWindowsError, MapsEachCause)
{
    static const struct {
        unsigned long code;
        int number;
    } cases[] = {
        { 2, Err::FileNotFound }, // ERROR_FILE_NOT_FOUND
        { 3, Err::PathNotFound }, // ERROR_PATH_NOT_FOUND
        { 5, Err::PermissionDenied }, // ERROR_ACCESS_DENIED
        { 32, Err::FileAlreadyOpen }, // ERROR_SHARING_VIOLATION
        { 112, Err::DiskFull }, // ERROR_DISK_FULL
        { 39, Err::DiskFull }, // ERROR_HANDLE_DISK_FULL
        { 31, Err::DeviceIO }, // ERROR_GEN_FAILURE
        { 87, Err::PathFileAccess }, // ERROR_INVALID_PARAMETER: not named
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorNumberFromWindowsError(c.code), c.number) << c.code;
}

TEST(ErrorNumberFromOpeners, NothingToOpenWithIsFileNotFound)
{
    // ShellExecute's 31 is SE_ERR_NOASSOC, unlike GetLastError's 31.
    EXPECT_EQ(ErrorNumberFromShellExecute(31), Err::FileNotFound);
    // Codes 2 and 5 give the same numbers here as in the table for GetLastError's codes.
    EXPECT_EQ(ErrorNumberFromShellExecute(2), Err::FileNotFound);
    EXPECT_EQ(ErrorNumberFromShellExecute(5), Err::PermissionDenied);
    // 11 is in no row, so this checks the fallback that ShellExecute's mapping passes to replace
    // the usual PathFileAccess.
    EXPECT_EQ(ErrorNumberFromShellExecute(11), Err::InvalidCall); // ERROR_BAD_FORMAT
    EXPECT_EQ(ErrorNumberFromOpenerExit(3), Err::FileNotFound);
    EXPECT_EQ(ErrorNumberFromOpenerExit(4), Err::FileNotFound);
    EXPECT_EQ(ErrorNumberFromOpenerExit(1), Err::InvalidCall);
}

// Whatever a step throws becomes an error number that a box can word.
TEST(CurrentErrorNumber, NamesEveryExceptionItMeets)
{
    const auto missing = std::filesystem::temp_directory_path() / "strevane-missing.mpc";
    // Not static, unlike the tables above: two of the functions capture the local path by
    // reference, and a static table would keep the dead reference when the test is repeated in one
    // process.
    const struct {
        const char* what;
        std::function<void()> thrower;
        int number;
    } cases[] = {
        { "a runtime error", [] { throw RuntimeError(Err::DiskFull); }, Err::DiskFull },
        { "no memory", [] { throw std::bad_alloc(); }, Err::OutOfMemory },
        { "a file system error",
            [&] {
                // make_error_code of a std::errc gives the generic category, so this goes through
                // ErrorNumberFromErrno as EACCES.
                throw std::filesystem::filesystem_error(
                    "x", missing, std::make_error_code(std::errc::permission_denied));
            },
            Err::PermissionDenied },
        { "a system error",
            [] { throw std::system_error(std::make_error_code(std::errc::no_space_on_device)); },
            Err::DiskFull },
#ifdef _WIN32
        // The system's own codes are GetLastError's, where 32 is a sharing
        // violation; on POSIX systems, errno values.
        { "a code of the system's", [] { throw std::system_error(32, std::system_category()); },
            Err::FileAlreadyOpen },
#else
        { "a code of the system's", [] { throw std::system_error(ENOSPC, std::system_category()); },
            Err::DiskFull },
#endif
        { "a stream's failure",
            [] { throw std::ios_base::failure("x", std::make_error_code(std::io_errc::stream)); },
            Err::Internal },
        { "a file system error of a stream's category",
            [&] {
                // Same type and path as the earlier case, but the stream category matches neither
                // known one: the category decides, not the exception's type.
                throw std::filesystem::filesystem_error(
                    "x", missing, std::make_error_code(std::io_errc::stream));
            },
            Err::Internal },
        { "a logic error", [] { throw std::logic_error("x"); }, Err::Internal },
        { "not even an exception", [] { throw 42; }, Err::Internal },
    };
    for (const auto& c : cases) {
        // Set afresh for each case, so a function that returned without throwing would leave 0 and
        // not the previous case's number.
        int number = 0;
        try {
            c.thrower();
        } catch (...) {
            // Must stay inside the handler; after it there would be nothing to rethrow and the
            // whole test program would end.
            number = CurrentErrorNumber();
        }
        EXPECT_EQ(number, c.number) << c.what;
    }
}

// A fault's trace names the exception's type and what it says.
TEST(CurrentExceptionText, NamesTheTypeAndWhatItSays)
{
    // The expected names are demangled ones: without that step the int would read "i" in this ABI.
    // The int has no what(), so neither a colon nor a message follows its type.
    const struct {
        std::function<void()> thrower;
        const char* text;
    } cases[] = {
        { [] { throw std::logic_error("a fault"); }, "std::logic_error: a fault" },
        { [] { throw RuntimeError(Err::DiskFull); }, "RuntimeError: Disk full" },
        { [] { throw 42; }, "int" },
    };
    for (const auto& c : cases) {
        std::string text;
        try {
            c.thrower();
        } catch (...) {
            // Copies the words out while the exception is alive; the comparison after the handler
            // no longer needs it.
            text = CurrentExceptionText();
        }
        EXPECT_EQ(text, c.text);
    }
}
