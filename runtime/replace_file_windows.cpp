#include <random>
#include <string>

#include <windows.h>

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
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    // Closes now; false when the close failed (a late write error).
    bool close()
    {
        const bool closed = CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

[[noreturn]] void Fail(DWORD code)
{
    throw RuntimeError(ErrorNumberFromWindowsError(code));
}

// The new file beside target, made so that nothing else may open it until
// it is closed.
Handle MakeTemp(const fs::path& target, fs::path& temp)
{
    std::mt19937 random(std::random_device {}());
    const std::string name = target.filename().string();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temp = target.parent_path() / ReplaceDetail::TempName(name, random);
        Handle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL, nullptr));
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

} // namespace

void ReplaceFileContents(const fs::path& path, std::string_view bytes)
{
    const fs::path target = ReplaceDetail::WritableTarget(path);
    WIN32_FILE_ATTRIBUTE_DATA old {};
    const bool exists = GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &old) != 0;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
        Fail(GetLastError());

    fs::path temp;
    Handle file = MakeTemp(target, temp);
    // Every way out below removes the new file; the old one is as it was.
    const auto fail = [&](DWORD code) {
        file.close();
        DeleteFileW(temp.c_str());
        Fail(code);
    };
    if (const DWORD code = WriteAll(file.get(), bytes))
        fail(code);
    if (!file.close())
        fail(GetLastError());

    const BOOL moved = exists
        ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
              nullptr, nullptr)
        : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!moved) {
        const DWORD code = GetLastError();
        DeleteFileW(temp.c_str());
        Fail(code);
    }
}
