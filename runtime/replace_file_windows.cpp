#define _CRT_RAND_S
#include <cstdlib>

#include <algorithm>
#include <string>
#include <utility>

#include <windows.h>

#include <aclapi.h>

#include "runtime/replace_file.h"
#include "runtime/replace_file_detail.h"
#include "runtime/system_error.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 100;

class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE)
        : m_handle(handle)
    {
    }
    ~Handle()
    {
        if (valid())
            CloseHandle(m_handle);
    }
    Handle(Handle&& other) noexcept
        : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE))
    {
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    // Closes now; false when the close failed (a late write error). The
    // handle is gone either way, so a second call closes nothing: the
    // invalid value is also the process's own pseudo-handle.
    bool close()
    {
        if (!valid())
            return true;
        const bool closed = CloseHandle(std::exchange(m_handle, INVALID_HANDLE_VALUE)) != 0;
        return closed;
    }

private:
    HANDLE m_handle;
};

// Bits for a temporary name, from the system's random source.
std::uint64_t RandomBits()
{
    unsigned int low = 0;
    unsigned int high = 0;
    rand_s(&low);
    rand_s(&high);
    return (std::uint64_t { high } << 32) | low;
}

[[noreturn]] void Fail(DWORD code)
{
    throw RuntimeError(ErrorNumberFromWindowsError(code));
}

// The new file beside target, made so that nothing else may open it until
// it is closed, with the access rules of security (the old file's, or the
// folder's defaults when null). Made with them rather than given them after,
// for Wine, which turns the list into the file's mode bits: the owner's
// rights go to the owner and the group, so only at creation, where the umask
// applies, does the group not gain the owner's write right; and a list set
// after is merged with the folder's inheritable entries, which opened an
// owner-only file to everyone.
Handle MakeTemp(const fs::path& target, PSECURITY_DESCRIPTOR security, fs::path& temp)
{
    SECURITY_ATTRIBUTES attributes { sizeof attributes, security, FALSE };
    const std::string name = target.filename().string();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temp = target.parent_path() / ReplaceDetail::TempName(name, RandomBits());
        Handle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, security ? &attributes : nullptr,
            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.valid())
            return file;
        if (GetLastError() != ERROR_FILE_EXISTS)
            Fail(GetLastError());
    }
    Fail(ERROR_FILE_EXISTS);
}

DWORD WriteAll(HANDLE file, std::string_view data)
{
    while (!data.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1 << 30));
        DWORD written = 0;
        if (!WriteFile(file, data.data(), chunk, &written, nullptr))
            return GetLastError();
        if (written == 0)
            return ERROR_DISK_FULL;
        data.remove_prefix(written);
    }
    return FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
}

// What makes the old file the same file to Windows, beyond its bytes.
struct Identity {
    DWORD attributes = 0;
    FILETIME created {};
    PSECURITY_DESCRIPTOR security = nullptr; // its DACL alone; LocalFree'd

    Identity() = default;
    Identity(const Identity&) = delete;
    Identity& operator=(const Identity&) = delete;
    ~Identity() { LocalFree(security); }
};

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
    | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Opens the old file as a replace will, asking for the right to take its
// name: a file that another program holds open without sharing that is
// refused here, before anything is written. Its access rules are read where
// this user may read them; ReplaceFileW keeps them on Windows, and making
// the new file with them keeps them where it does not (Wine).
void ReadIdentity(const fs::path& target, Identity& identity)
{
    Handle old(CreateFileW(target.c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
        nullptr));
    if (!old.valid())
        Fail(GetLastError());
    FILE_BASIC_INFO basic {};
    if (!GetFileInformationByHandleEx(old.get(), FileBasicInfo, &basic, sizeof basic))
        Fail(GetLastError());
    identity.attributes = basic.FileAttributes & kKeptAttributes;
    identity.created.dwLowDateTime = basic.CreationTime.LowPart;
    identity.created.dwHighDateTime = static_cast<DWORD>(basic.CreationTime.HighPart);
    if (GetSecurityInfo(old.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
            nullptr, nullptr, &identity.security)
        != ERROR_SUCCESS)
        identity.security = nullptr;
}

DWORD TakeIdentity(HANDLE temp, const Identity& identity)
{
    FILE_BASIC_INFO basic {};
    basic.CreationTime.LowPart = identity.created.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(identity.created.dwHighDateTime);
    basic.FileAttributes = identity.attributes ? identity.attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(temp, FileBasicInfo, &basic, sizeof basic) ? ERROR_SUCCESS
                                                                                 : GetLastError();
}

} // namespace

// Windows has no rewrite in place here, so no lines a reader takes to keep.
void ReplaceFileContents(const fs::path& path, std::string_view bytes, std::size_t)
{
    const fs::path target = ReplaceDetail::WritableTarget(path);
    const bool exists = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
        Fail(GetLastError());
    Identity identity;
    if (exists)
        ReadIdentity(target, identity);

    fs::path temp;
    Handle file = MakeTemp(target, identity.security, temp);
    // Every way out below removes the new file; the old one is as it was.
    const auto fail = [&](DWORD code) {
        file.close();
        DeleteFileW(temp.c_str());
        Fail(code);
    };
    if (const DWORD code = WriteAll(file.get(), bytes))
        fail(code);
    if (exists) {
        if (const DWORD code = TakeIdentity(file.get(), identity))
            fail(code);
    }
    if (!file.close())
        fail(GetLastError());

    const BOOL moved = exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                              : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!moved) {
        const DWORD code = GetLastError();
        DeleteFileW(temp.c_str());
        Fail(code);
    }
}
