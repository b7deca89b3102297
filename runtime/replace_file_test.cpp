// Replacing a file on every platform (on Windows under Wine too): the new
// contents byte for byte, a missing file made, and failures that leave the
// old file as it was, each with its own error number.
#include "runtime/replace_file.h"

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
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), kept));
    ASSERT_NO_THROW(ReplaceFileContents(file, "x"));
    EXPECT_EQ(ReadBytes(file), "x");
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & kept, kept);
    EXPECT_EQ(EntryCount(folder.path()), 1u);
}
#endif

} // namespace
