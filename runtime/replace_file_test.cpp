// Replacing a file on every platform (on Windows under Wine too): the new
// contents byte for byte, a missing file made, and failures that leave the
// old file as it was, each with its own error number.
#include "runtime/replace_file.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "runtime/error.h"
#include "runtime/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kOld = "version 1\r\nthe old text\r\n";

TEST(ReplaceContents, NewContentsByteForByteAndNothingLeftBeside)
{
    TempFolder folder;
    const auto file = WriteBytes(folder / "a.mpc", kOld);
    std::string every;
    for (int b = 0; b < 256; ++b)
        every.push_back(static_cast<char>(b));
    for (const std::string& bytes : { every, std::string(), std::string(200000, 'x'), kOld }) {
        ASSERT_NO_THROW(ReplaceFileContents(file, bytes)) << bytes.size();
        EXPECT_EQ(ReadBytes(file), bytes) << bytes.size();
        EXPECT_EQ(EntryCount(folder.path()), 1u) << bytes.size();
    }
    ASSERT_NO_THROW(ReplaceFileContents(folder / "new.mpc", kOld));
    EXPECT_EQ(ReadBytes(folder / "new.mpc"), kOld);
}

TEST(ReplaceFailure, EachCauseHasItsNumberAndTheFileStays)
{
    TempFolder folder;
    const auto file = WriteBytes(folder / "a.mpc", kOld);
    EXPECT_EQ(
        ErrorOf([&] { ReplaceFileContents(folder / "gone" / "a.mpc", "x"); }), Err::PathNotFound);
    EXPECT_FALSE(fs::exists(folder / "gone"));

    // Windows knows only the read-only attribute, which makes a file 0444.
    fs::permissions(file, fs::perms(0444));
    EXPECT_EQ(ErrorOf([&] { ReplaceFileContents(file, "x"); }), Err::PermissionDenied);
    fs::permissions(file, fs::perms(0644));
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_EQ(EntryCount(folder.path()), 1u);
}

#ifdef _WIN32
// Another program has the file open and shares nothing: Windows lets no one
// take its name.
TEST(ReplaceFailure, FileHeldOpenWithoutSharingIsAlreadyOpen)
{
    TempFolder folder;
    const auto file = WriteBytes(folder / "a.mpc", kOld);
    const HANDLE held
        = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ErrorOf([&] { ReplaceFileContents(file, "x"); }), Err::FileAlreadyOpen);
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_EQ(EntryCount(folder.path()), 1u);
    ASSERT_NO_THROW(ReplaceFileContents(file, "x"));
    EXPECT_EQ(ReadBytes(file), "x");
}

// A full disk: a small file system that ReplaceFailure.FullDiskUnderWine
// mounts and names.
TEST(ReplaceFailure, FullDiskIsDiskFull)
{
    const char* small = std::getenv("STREVANE_SMALL_FOLDER");
    if (!small)
        GTEST_SKIP() << "needs a small file system (ReplaceFailure.FullDiskUnderWine mounts one)";
    const auto file = WriteBytes(fs::path(small) / "a.mpc", kOld);
    EXPECT_EQ(
        ErrorOf([&] { ReplaceFileContents(file, std::string(1 << 20, 'x')); }), Err::DiskFull);
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_EQ(EntryCount(small), 1u);
}

// What makes the file the same file to Windows stays: its attributes.
// (ReplaceFileW keeps them on Windows; under Wine they are copied.)
TEST(ReplaceContents, KeepsHiddenAndSystemAttributes)
{
    TempFolder folder;
    const auto file = WriteBytes(folder / "a.mpc", kOld);
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), kKept));
    ASSERT_NO_THROW(ReplaceFileContents(file, "x"));
    EXPECT_EQ(ReadBytes(file), "x");
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & kKept, kKept);
    EXPECT_EQ(EntryCount(folder.path()), 1u);
}

// Windows keeps a file's creation time across a replace; a system that does
// not keep a creation time that a program sets (Wine on Linux) cannot show it.
TEST(ReplaceContents, KeepsTheCreationTime)
{
    TempFolder folder;
    const auto file = WriteBytes(folder / "a.mpc", kOld);
    const auto created = [&] {
        WIN32_FILE_ATTRIBUTE_DATA data {};
        EXPECT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
        return (std::uint64_t { data.ftCreationTime.dwHighDateTime } << 32)
            | data.ftCreationTime.dwLowDateTime;
    };
    // 1 January 2001, in 100 ns steps since 1601.
    constexpr std::uint64_t kThen = 126227808000000000;
    const FILETIME then { static_cast<DWORD>(kThen), static_cast<DWORD>(kThen >> 32) };
    const HANDLE handle = CreateFileW(
        file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const bool set = SetFileTime(handle, &then, nullptr, nullptr);
    CloseHandle(handle);
    ASSERT_TRUE(set);
    if (created() != kThen)
        GTEST_SKIP() << "this system keeps no creation time that a program sets";
    ASSERT_NO_THROW(ReplaceFileContents(file, "x"));
    EXPECT_EQ(ReadBytes(file), "x");
    EXPECT_EQ(created(), kThen);
}

// Each file of a folder that ReplaceContents.KeepsTheUnixModeUnderWine fills
// with files of different modes is replaced; that test checks the modes
// after, on the Unix side, where Wine keeps a file's access rules.
TEST(ReplaceContents, ReplacesEachFileOfTheModeFolder)
{
    const char* named = std::getenv("STREVANE_MODE_FOLDER");
    if (!named)
        GTEST_SKIP() << "needs files of set modes (ReplaceContents.KeepsTheUnixModeUnderWine)";
    const fs::path folder(named);
    const std::size_t files = EntryCount(folder);
    ASSERT_GT(files, 0u);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path file = entry.path();
        ASSERT_NO_THROW(ReplaceFileContents(file, "x")) << file;
        EXPECT_EQ(ReadBytes(file), "x") << file;
    }
    EXPECT_EQ(EntryCount(folder), files);
}
#endif

} // namespace
