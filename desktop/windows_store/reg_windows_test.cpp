// Reads keys that run_reg_windows_test.sh wrote into a fresh Wine prefix,
// through the real RegOpenKeyExA / RegEnumValueA / RegCloseKey. Plain
// asserts (no test framework for the cross build): prints each failure and
// exits non-zero when any case fails.
#include <cstdio>
#include <string>
#include <string_view>

#include "desktop/reg.h"

namespace {

// One lookup below the base key. expected is a std::string because it may hold zero bytes; why is
// only printed.
struct Case {
    const char* key;
    const char* value;
    std::string expected;
    const char* why;
};

// Writes each byte as two hex digits and a space, so that zero and non-ASCII bytes show in a
// failure: "yes" gives "79 65 73 ".
std::string Hex(std::string_view bytes)
{
    std::string text;
    // Room for two digits, the space and the terminating null.
    char byte[4];
    // unsigned char keeps 0xe9 from being sign-extended and printed as ffffffe9.
    for (unsigned char c : bytes) {
        std::snprintf(byte, sizeof byte, "%02x ", c);
        text += byte;
    }
    return text;
}

} // namespace

int main()
{
    const std::string base = "Software\\Strevane Test\\";
    // Version's expected text is given its length, 3, since a plain literal would end at the first
    // zero byte. In Fits, 254 characters and the terminating null make 255, the most that is read.
    const Case cases[] = {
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

    int failures = 0;
    for (const Case& c : cases) {
        const std::string got = Reg::GetRegValue(Reg::RootKey::LocalMachine, base + c.key, c.value);
        // Compares length and bytes, so a lost or extra zero byte at the end fails too.
        if (got != c.expected) {
            ++failures;
            std::printf("FAIL %s / %s (%s): got [%s] want [%s]\n", c.key, c.value, c.why,
                Hex(got).c_str(), Hex(c.expected).c_str());
        } else {
            std::printf("ok   %s / %s (%s)\n", c.key, c.value, c.why);
        }
    }
    std::printf("%d of %zu failed\n", failures, sizeof cases / sizeof cases[0]);
    return failures == 0 ? 0 : 1;
}
