// GetRegValue on Windows: the real RegOpenKeyExA / RegEnumValueA /
// RegCloseKey, over keys that the test writes as an installer would (text in
// UTF-16, through the 32-bit view) and removes again.
#include "desktop/reg.h"

#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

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

TEST_F(RegWindows, ReadsTheGamesViewAsTheLookupRuleSays)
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
