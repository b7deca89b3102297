// A character file that another program holds open without sharing it: a
// load and a save say "file already open" (not "permission denied", which is
// for a file this user may not read or write) and leave the file as it was;
// once the other program lets go, both work. (A range another program has
// locked ends a read the same way on Windows; Wine does not enforce locks.)
#include <string>
#include <utility>

#include <windows.h>

#include <gtest/gtest.h>

#include "charfile/load.h"
#include "charfile/save.h"
#include "charfile/test_files.h"
#include "runtime/test_support.h"

using namespace CharFile;
using namespace CharFileTest;
namespace fs = std::filesystem;

namespace {

// test_hold_open.exe holding a file, until the object goes.
class Holder {
public:
    explicit Holder(const fs::path& file)
    {
        SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
        HANDLE outRead = nullptr, outWrite = nullptr, inRead = nullptr;
        if (!CreatePipe(&outRead, &outWrite, &inherit, 0)
            || !CreatePipe(&inRead, &m_in, &inherit, 0))
            return;
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(m_in, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inRead;
        startup.hStdOutput = outWrite;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::wstring command
            = L"\"" + fs::path(STREVANE_HOLD_OPEN).wstring() + L"\" \"" + file.wstring() + L"\"";
        PROCESS_INFORMATION process {};
        const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
            nullptr, nullptr, &startup, &process);
        CloseHandle(inRead);
        CloseHandle(outWrite);
        if (started) {
            CloseHandle(process.hThread);
            m_process = process.hProcess;
            char byte = 0;
            DWORD got = 0;
            m_holding = ReadFile(outRead, &byte, 1, &got, nullptr) && got == 1;
        }
        CloseHandle(outRead);
    }
    ~Holder() { release(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool holding() const { return m_holding; }
    void release()
    {
        if (m_in)
            CloseHandle(std::exchange(m_in, nullptr));
        if (m_process) {
            WaitForSingleObject(m_process, INFINITE);
            CloseHandle(std::exchange(m_process, nullptr));
        }
    }

private:
    HANDLE m_in = nullptr;
    HANDLE m_process = nullptr;
    bool m_holding = false;
};

TEST(HeldOpen, LoadAndSaveSayFileAlreadyOpenAndTheFileStays)
{
    TempFolder folder;
    const fs::path file = WriteBytes(folder / "kyle.mpc", Fixture("kyle-crlf.mpc"));
    const std::string before = ReadBytes(file);
    Holder holder(file);
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(Describe(LoadLevels(file)), "unreadable 55 File already open");
    EXPECT_EQ(Describe(Save(file, kZero, kWeirdchar)), "refused 55 File already open");
    // The save's replace alone, past the read that refuses first.
    EXPECT_EQ(ErrorOf([&] { SaveString(file, "version 1"); }), Err::FileAlreadyOpen);
    holder.release();
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(EntryCount(folder.path()), 1u);
    EXPECT_EQ(LevelsOf(LoadLevels(file)), kKyleLevels);
    EXPECT_EQ(Describe(Save(file, kZero, kWeirdchar)), "saved");
    EXPECT_EQ(LevelsOf(LoadLevels(file)), kZero);
}

} // namespace
