// GetRegValue on Linux: the registry of a Wine prefix, chosen as a user's
// machine would have it (WINEPREFIX, ~/.wine, Steam's Proton prefixes), over
// registry files that Wine wrote.
#include "desktop/game_folder.h"
#include "desktop/wine_prefix.h"

#include <fstream>

#include <gtest/gtest.h>

#include "desktop/test_prefix.h"
#include "runtime/test_support.h"
#include "runtime/test_unprivileged.h"
#include "runtime/text.h"

namespace fs = std::filesystem;
using namespace std::literals;

namespace {

// An empty home, so that the machine's own ~/.wine and Steam stay out.
class WinePrefixTest : public ::testing::Test {
protected:
    IsolatedHome m_home;
};

} // namespace

// With the home kept empty, WINEPREFIX is the one candidate that can answer, so an empty result
// means that its own registry gave no text for the value.
TEST_F(WinePrefixTest, FindsTheInstallPathInEachKindOfPrefix)
{
    const struct {
        const char* prefix;
        std::string expected;
    } cases[] = {
        { "main-win64", "C:\\Games\\Jedi Knight" },
        { "main-win32", "C:\\Games\\Jedi Knight" },
        { "lowercase-win64", "" }, // stored as "install path"
        { "longdata-win64", "" }, // a 300-byte value comes first
        { "nonascii-win64", "C:\\Jeux\\Acad\xe9mie" },
        { "absent-win64", "" },
        { "only32-win64", "C:\\Games\\Jedi Knight" }, // the 32-bit view alone
        { "plain64-win64", "C:\\Games\\Jedi Knight" }, // no 32-bit view: the plain key
        { "format-samples-win64", "" },
    };
    for (const auto& c : cases) {
        ScopedEnv prefix("WINEPREFIX", TestData(c.prefix));
        EXPECT_EQ(InstallPath(), c.expected) << c.prefix;
    }
}

TEST_F(WinePrefixTest, NonTextValueGivesItsBytesLessTheLast)
{
    ScopedEnv prefix("WINEPREFIX", TestData("main-win64"));
    // The s suffix keeps the two zero bytes; without it the expected text would end after \x01.
    EXPECT_EQ(Reg::GetRegValue(Reg::RootKey::LocalMachine, kKey, "Version"), "\x01\x00\x00"s);
}

TEST_F(WinePrefixTest, ReadsThe32BitViewFirst)
{
    // The two views hold different default values.
    ScopedEnv prefix("WINEPREFIX", TestData("format-samples-win64"));
    // An empty value name asks for the key's default value.
    EXPECT_EQ(Reg::GetRegValue(Reg::RootKey::LocalMachine, "Software\\FormatSamples", ""),
        "default via reg add /ve");
    // Key paths match without regard to case, while value names do not: the lowercase-win64 case
    // above finds nothing. The brackets in the key's name check that it is not cut at the first
    // closing one.
    EXPECT_EQ(Reg::GetRegValue(
                  Reg::RootKey::LocalMachine, "software\\formatsamples\\Key \xe9 [br]ack]et", "v"),
        "in a key with \xe9 and brackets");
}

TEST_F(WinePrefixTest, EnumeratesAsRegEnumValueA)
{
    // The store counts as RegEnumValueA does: this is what Wine's own
    // RegEnumValueA gave for this file, call by call.
    Wine::PrefixStore store({ TestData("longdata-win64") });
    ASSERT_EQ(store.openKey(Reg::RootKey::LocalMachine, QString::fromLatin1(kKey).toStdU16String()),
        Reg::Success);
    // 0 is success, 234 more data and 259 no more items. A name's length leaves out the null, but
    // a text's data length counts it: "C:\Games\Jedi Knight" has 20 characters and gives 21.
    // Version is no text and gives one unit for each of its 4 bytes. When the data does not fit,
    // dataLength is the length it needs.
    const struct {
        long rc;
        std::uint32_t nameLength;
        std::uint32_t dataLength;
        std::u16string name; // empty: the name buffer is left untouched
    } expected[] = {
        { 234, 255, 300, u"" },
        { 234, 255, 301, u"" },
        { 0, 12, 21, u"Install Path" },
        { 234, 255, 301, u"" },
        { 0, 10, 11, u"Source Dir" },
        { 0, 7, 4, u"Version" },
        { 259, 255, 255, u"" },
    };
    for (std::uint32_t i = 0; i < std::size(expected); ++i) {
        char16_t name[255];
        char16_t data[255];
        // The X filling shows whether a failed call wrote into the name.
        std::fill(std::begin(name), std::end(name), u'X');
        // Both lengths are overwritten by the call, so they are set again for each index. The last
        // row expects them unchanged once the values have run out.
        std::uint32_t nameLength = 255;
        std::uint32_t dataLength = 255;
        EXPECT_EQ(store.enumValue(i, name, nameLength, data, dataLength), expected[i].rc)
            << "index " << i;
        EXPECT_EQ(nameLength, expected[i].nameLength) << "index " << i;
        EXPECT_EQ(dataLength, expected[i].dataLength) << "index " << i;
        if (expected[i].name.empty())
            EXPECT_EQ(std::u16string(name, 255), std::u16string(255, u'X')) << "index " << i;
        else
            EXPECT_EQ(std::u16string(name), expected[i].name) << "index " << i;
    }
    store.closeKey();
}

TEST_F(WinePrefixTest, NameTooLongIsCutAndFails)
{
    TempFolder dir;
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before openKey reads it. The names lie on either side of the limit: 254
    // characters and a null just fill a buffer of 255.
    std::ofstream(dir.path() / "system.reg")
        << "WINE REGISTRY Version 2\n\n#arch=win32\n\n[Software\\\\K] 1\n#time=1\n\""
        << std::string(254, 'a') << "\"=\"fits\"\n\"" << std::string(255, 'b')
        << "\"=\"too long\"\n";
    Wine::PrefixStore store({ dir.path() });
    ASSERT_EQ(store.openKey(Reg::RootKey::LocalMachine, u"Software\\K"), Reg::Success);
    char16_t name[255];
    char16_t data[255];
    std::uint32_t nameLength = 255;
    std::uint32_t dataLength = 255;
    EXPECT_EQ(store.enumValue(0, name, nameLength, data, dataLength), Reg::Success);
    EXPECT_EQ(nameLength, 254u);
    // The first call left 254 and 5 here ("fits" and its null), too little room for the second
    // value.
    nameLength = dataLength = 255;
    EXPECT_EQ(store.enumValue(1, name, nameLength, data, dataLength), Reg::MoreData);
    EXPECT_EQ(nameLength, 255u);
    EXPECT_EQ(std::u16string(name), std::u16string(254, u'b'));
    // "too long" and its null: the data arrives whole even though the name did not fit.
    EXPECT_EQ(dataLength, 9u);
}

TEST_F(WinePrefixTest, TextComesBackInCodePage1252)
{
    // Reads the plain key straight from the file, without the step to Wow6432Node, so the default
    // value here is not the one that ReadsThe32BitViewFirst gets.
    const Wine::RegistryFile file(TestData("format-samples-win64") / "system.reg");
    const auto values = file.readKey(QStringLiteral("Software\\FormatSamples"));
    ASSERT_TRUE(values);
    // The s suffix lets the stored zeros count: "empty" holds one, "zero-size sz" has no data at
    // all. A character outside code page 1252 comes back as a question mark. The "non-ascii"
    // literal is split after \xc9 because the c of "cole" would be read as another hex digit.
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        { "", "default value\0"s },
        { "non-ascii",
            "Acad\xe9mie \xc9"
            "cole caf\xe9 ?? ?? euro\x80\0"s },
        { "multi", "first\0second\0\0"s },
        { "expand", "%SystemRoot%\\system32\0"s },
        { "empty", "\0"s },
        { "sz odd size", "?" }, // one whole UTF-16 unit, U+7978
        { "zero-size sz", "" },
        { "dword", "\x78\x56\x34\x12"s },
        { "binary", "\x00\x01\x7f\x80\xff"s },
    };
    for (const auto& c : cases) {
        const auto value = std::find_if(values->begin(), values->end(),
            [&](const Wine::RegistryValue& v) { return v.name == QLatin1String(c.name); });
        // Must be an ASSERT: the next line dereferences value.
        ASSERT_NE(value, values->end()) << c.name;
        EXPECT_EQ(ToCodePage(QString::fromStdU16String(Wine::DataUnits(*value))), c.data) << c.name;
    }
}

TEST_F(WinePrefixTest, BrokenRegistryGivesEmptyText)
{
    TempFolder dir;
    const std::string good = ReadBytes(TestData("main-win64") / "system.reg");
    // The search starts at the Wow6432Node key because that view is read first, and a cut in
    // another key could miss the value under test. If the key is not found, the outer search
    // starts at npos and fails too, so one check covers both.
    const std::size_t value
        = good.find("\"Install Path\"", good.find("[Software\\\\Wow6432Node\\\\LucasArts"));
    ASSERT_NE(value, std::string::npos);
    // The quoted name is 14 characters long. value + 15 therefore keeps the name and its equals
    // sign, and value + 25 ends ten characters later, inside the data.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        { "cut inside the value", good.substr(0, value + 25) },
        { "cut before the value", good.substr(0, value) },
        { "cut after its name", good.substr(0, value + 15) },
        { "no header", good.substr(good.find('\n') + 1) },
        { "empty", "" },
    };
    // The variable stays the same while the file changes, so each lookup has to read the registry
    // afresh.
    ScopedEnv prefix("WINEPREFIX", dir.path());
    for (const auto& c : cases) {
        WriteBytes(dir.path() / "system.reg", c.text);
        EXPECT_EQ(InstallPath(), "") << c.what;
    }
    fs::remove(dir.path() / "system.reg");
    EXPECT_EQ(InstallPath(), "") << "missing";
    // The path exists again but is no regular file; the lookup must give empty text and let no
    // exception out.
    fs::create_directory(dir.path() / "system.reg");
    EXPECT_EQ(InstallPath(), "") << "a folder";
}

// Root reads any file, so the lookup is done as an ordinary user, who finds
// the key in a readable copy of the same registry.
TEST_F(WinePrefixTest, UnreadableRegistryGivesEmptyText)
{
    TempFolder dir;
    // Lets the ordinary user pass through the temporary folder to the two prefixes in it.
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    for (const auto& [name, mode] : { std::pair { "readable", fs::perms(0644) },
             std::pair { "unreadable", fs::perms::none } }) {
        fs::create_directory(dir / name);
        // Set outright, since the umask may have taken rights away when the folder was made.
        fs::permissions(dir / name, fs::perms(0755));
        fs::copy_file(TestData("main-win32") / "system.reg", dir / name / "system.reg");
        fs::permissions(dir / name / "system.reg", mode);
    }
    RunUnprivileged([&] {
        ScopedEnv readable("WINEPREFIX", dir / "readable");
        EXPECT_EQ(InstallPath(), "C:\\Games\\Jedi Knight");
        // Same user and same kind of folder as above, so the file's mode alone explains the empty
        // text.
        ScopedEnv prefix("WINEPREFIX", dir / "unreadable");
        EXPECT_EQ(InstallPath(), "");
    });
}

TEST_F(WinePrefixTest, TriesWinePrefixThenHomeThenProton)
{
    const fs::path proton = m_home.path() / ".local/share/Steam/steamapps/compatdata/123/pfx";
    MakePrefix(proton, "only32-win64");

    EXPECT_EQ(InstallPath(), "C:\\Games\\Jedi Knight") << "Proton prefix alone";
    EXPECT_EQ(Desktop::FindGame().origin.winePrefix, proton);

    // A prefix without the key is passed over, not taken as an empty answer.
    ScopedEnv prefix("WINEPREFIX", TestData("absent-win64"));
    EXPECT_EQ(InstallPath(), "C:\\Games\\Jedi Knight") << "WINEPREFIX without the key";
    EXPECT_EQ(Desktop::FindGame().origin.winePrefix, proton);

    // WINEPREFIX still names the prefix without the key, so ~/.wine is the first that has it. Its
    // path with the accent tells it from the Proton one.
    MakePrefix(m_home.path() / ".wine", "nonascii-win64");
    EXPECT_EQ(InstallPath(), "C:\\Jeux\\Acad\xe9mie") << "~/.wine before Proton";
    EXPECT_EQ(Desktop::FindGame().origin.winePrefix, m_home.path() / ".wine");

    // This prefix holds the same install path as the Proton one, so the origin check below is what
    // tells them apart.
    ScopedEnv named("WINEPREFIX", TestData("main-win32"));
    EXPECT_EQ(InstallPath(), "C:\\Games\\Jedi Knight") << "WINEPREFIX first";
    EXPECT_EQ(Desktop::FindGame().origin.winePrefix, TestData("main-win32"));
}

TEST_F(WinePrefixTest, FindsProtonPrefixesInOtherSteamLibraries)
{
    TempFolder library;
    fs::create_directories(m_home.path() / ".steam/steam/steamapps");
    // Library 0 is the Steam folder itself and library 1 the other folder. The prefix is made only
    // in the second, so it is found only by way of this list.
    std::ofstream(m_home.path() / ".steam/steam/steamapps/libraryfolders.vdf")
        << "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\""
        << (m_home.path() / ".steam/steam").string() << "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\""
        << library.path().string() << "\"\n\t}\n}\n";
    const fs::path pfx = library.path() / "steamapps/compatdata/6020/pfx";
    MakePrefix(pfx, "plain64-win64");
    EXPECT_EQ(InstallPath(), "C:\\Games\\Jedi Knight");
    EXPECT_EQ(Desktop::FindGame().origin.winePrefix, pfx);
}

TEST_F(WinePrefixTest, WithoutTheKeyNoPrefixAnswers)
{
    ScopedEnv prefix("WINEPREFIX", TestData("absent-win64"));
    const Desktop::GameLocation game = Desktop::FindGame();
    EXPECT_EQ(game.installPath, "");
    // No prefix may be named when none has the key, or the game's folder would be looked for
    // through the wrong drives.
    EXPECT_EQ(game.origin.winePrefix, std::nullopt);
}
