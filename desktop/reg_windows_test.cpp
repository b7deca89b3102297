// GetRegValue and GetRegValueW on Windows: the real RegOpenKeyExW /
// RegEnumValueW / RegCloseKey, over keys that the test writes as an installer
// would (text in UTF-16, through the 32-bit view) and removes again.
#include "desktop/reg.h"

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include <QString>

#include <gtest/gtest.h>

#include "desktop/game_folder.h"
#include "runtime/test_support.h"
#include "runtime/text.h"

namespace fs = std::filesystem;

namespace {

const std::wstring kBase = L"Software\\Strevane Test";

struct Value {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
};

Value Text(const std::wstring& name, const std::wstring& text)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return { name, REG_SZ, { bytes, bytes + (text.size() + 1) * sizeof(wchar_t) } };
}

Value Number(const std::wstring& name, DWORD number)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(&number);
    return { name, REG_DWORD, { bytes, bytes + sizeof number } };
}

// Writes values, in order, under kBase\subkey in one registry view.
void Write(REGSAM view, const std::wstring& subkey, const std::vector<Value>& values)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kBase + L"\\" + subkey).c_str(), 0, nullptr, 0,
                  KEY_SET_VALUE | view, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    for (const Value& v : values) {
        EXPECT_EQ(RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(),
                      static_cast<DWORD>(v.data.size())),
            ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

void RemoveBase(REGSAM view)
{
    HKEY software = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | view, &software)
        != ERROR_SUCCESS)
        return;
    RegDeleteTreeW(software, L"Strevane Test");
    RegCloseKey(software);
}

class RegWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveBase(KEY_WOW64_32KEY);
        RemoveBase(KEY_WOW64_64KEY);
    }
    void TearDown() override
    {
        RemoveBase(KEY_WOW64_32KEY);
        RemoveBase(KEY_WOW64_64KEY);
    }
};

} // namespace

TEST_F(RegWindows, ReadsThe32BitViewByExactNameUntilAValueDoesNotFit)
{
    const std::wstring game = L"C:\\Games\\Jedi Knight";
    const REGSAM v32 = KEY_WOW64_32KEY;
    Write(v32, L"Main",
        { Text(L"CD Path", L"D:\\Data"), Text(L"Install Path", game), Number(L"Version", 1),
            Text(L"Language", L"English") });
    Write(v32, L"Lower", { Text(L"install path", game) });
    Write(v32, L"Long",
        { Text(L"A Before", L"yes"), Text(L"Blob", std::wstring(300, L'0')),
            Text(L"Install Path", game) });
    Write(v32, L"Fits", { Text(L"Blob", std::wstring(254, L'0')), Text(L"Install Path", game) });
    Write(v32, L"Accent", { Text(L"Install Path", L"C:\\Jeux\\Acad\u00e9mie") });
    Write(v32, L"Odd", { { L"Install Path", REG_SZ, { 'a', 0, 'b', 0, 'c' } } });
    Write(v32, L"Binary", { { L"Install Path", REG_BINARY, { 0x80, 0x81, 0x9d, 0xff, 0x00 } } });
    // The 64-bit view: a decoy for Main, and a key only there.
    Write(KEY_WOW64_64KEY, L"Main", { Text(L"Install Path", L"C:\\Wrong View") });
    Write(KEY_WOW64_64KEY, L"Only64", { Text(L"Install Path", game) });

    const struct {
        const char* key;
        const char* value;
        std::string expected;
        const char* why;
    } cases[] = {
        { "Main", "Install Path", "C:\\Games\\Jedi Knight", "text value, 32-bit view" },
        { "Main", "Version", std::string("\x01\x00\x00", 3),
            "DWORD gives its bytes less the last" },
        { "Main", "install path", "", "name compared with its case" },
        { "Lower", "Install Path", "", "stored name in other case" },
        { "Lower", "install path", "C:\\Games\\Jedi Knight", "stored name in its own case" },
        { "Long", "Install Path", "", "data over 255 bytes before it ends the search" },
        { "Long", "A Before", "yes", "a value before the long one is read" },
        { "Fits", "Install Path", "C:\\Games\\Jedi Knight", "254 characters of data still fit" },
        { "Accent", "Install Path", "C:\\Jeux\\Acad\xe9mie", "code page 1252 bytes" },
        { "Odd", "Install Path", "a", "text of an odd size drops its last byte" },
        { "Binary", "Install Path", "\x80\x81\x9d\xff", "binary data byte for byte" },
        { "Only64", "Install Path", "", "64-bit view only: not the game's view" },
        { "Missing", "Install Path", "", "key absent" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Reg::GetRegValue(Reg::RootKey::LocalMachine,
                      "Software\\Strevane Test\\" + std::string(c.key), c.value),
            c.expected)
            << c.key << " / " << c.value << ": " << c.why;
    }
}

// The game's path in any script: read whole through the wide calls (where
// the code page read gives another character for each one 1252 lacks), and the
// dialog starts in its folder.
TEST_F(RegWindows, AnInstallPathInAnyScriptLeadsToItsFolder)
{
    TempFolder root;
    const std::wstring base = root.path().wstring();
    const std::wstring names[] = {
        L"\u0418\u0433\u0440\u044b", // Cyrillic
        L"\u03a0\u03b1\u03b9\u03c7\u03bd\u03af\u03b4\u03b9\u03b1", // Greek
        L"Gry zr\u0119czno\u015bciowe", // Polish
        L"\u30b2\u30fc\u30e0", // Japanese
    };
    for (const std::wstring& name : names) {
        const fs::path player = root.path() / name / L"Jedi Knight" / L"Player";
        fs::create_directories(player);
        const std::wstring installPath = base + L"\\" + name + L"\\Jedi Knight";
        Write(KEY_WOW64_32KEY, L"Script", { Text(L"Install Path", installPath) });

        const QString got = QString::fromStdU16String(Reg::GetRegValueW(
            Reg::RootKey::LocalMachine, u"Software\\Strevane Test\\Script", u"Install Path"));
        EXPECT_EQ(got.toStdWString(), installPath);
        const std::string ansi = Reg::GetRegValue(
            Reg::RootKey::LocalMachine, "Software\\Strevane Test\\Script", "Install Path");
        // The code page read cannot name the folder: "?" stands for each
        // character 1252 lacks.
        EXPECT_EQ(ansi.size(), installPath.size());
        EXPECT_NE(FromCodePage(ansi), got);

        const fs::path folder = Desktop::DialogFolder({}, got + QStringLiteral("\\Player"));
        EXPECT_TRUE(fs::equivalent(folder, player)) << QString::fromStdWString(name).toStdString();
    }
}

// The wide read counts its buffers in UTF-16 units, as the code page read
// counts bytes: 254 Cyrillic characters still fit (508 bytes in UTF-16),
// 300 end the search.
TEST_F(RegWindows, TheWideReadCountsCharacters)
{
    const std::wstring game = L"C:\\\u0418\u0433\u0440\u044b";
    Write(KEY_WOW64_32KEY, L"Fits",
        { Text(L"Blob", std::wstring(254, L'\u0416')), Text(L"Install Path", game) });
    Write(KEY_WOW64_32KEY, L"Long",
        { Text(L"Blob", std::wstring(300, L'\u0416')), Text(L"Install Path", game) });
    Write(KEY_WOW64_32KEY, L"Number", { Number(L"Install Path", 0x4241) });
    const auto read = [](const char16_t* key) {
        return Reg::GetRegValueW(Reg::RootKey::LocalMachine,
            u"Software\\Strevane Test\\" + std::u16string(key), u"Install Path");
    };
    EXPECT_EQ(read(u"Fits"), u"C:\\\u0418\u0433\u0440\u044b");
    EXPECT_EQ(read(u"Long"), u"");
    // Data that is not text: its bytes less the last, a unit a byte read as
    // code page 1252.
    EXPECT_EQ(read(u"Number"), std::u16string({ 0x41, 0x42, 0 }));
}
