// The open dialog's starting folder: the game's Windows path mapped through
// a prefix's drive links, on prefix folder trees made in temporary folders.
#include "desktop/game_folder.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "desktop/test_prefix.h"
#include "desktop/wine_prefix.h"
#include "runtime/test_support.h"
#include "runtime/text.h"

namespace fs = std::filesystem;

namespace {

// Dir as the window's Load event makes it.
QString PlayerDir(const Desktop::GameLocation& game)
{
    return game.installPath + QStringLiteral("\\Player");
}

class GameFolderTest : public ::testing::Test {
protected:
    IsolatedHome m_home;
    TempFolder m_root;
    fs::path m_prefix = m_root.path() / "pfx";
};

} // namespace

TEST_F(GameFolderTest, MapsWindowsPathsThroughTheDriveLinks)
{
    MakePrefix(m_prefix);
    const fs::path c = m_prefix / "drive_c";
    fs::create_directories(c / "Games" / "Jedi Knight" / "player");
    fs::create_directories(c / "Jeux" / "Académie" / "Player");
    fs::create_directories(c / "GAMES2" / "jedi knight");
    std::ofstream(c / "Games" / "readme.txt") << "x";
    std::string zPath = "Z:" + fs::canonical(c).string();
    std::replace(zPath.begin(), zPath.end(), '/', '\\');

    const struct {
        std::string windowsPath;
        std::optional<fs::path> expected; // nullopt: no folder
    } cases[] = {
        { "C:\\Games\\Jedi Knight\\Player", c / "Games/Jedi Knight/player" },
        { "c:\\GAMES\\jedi knight\\PLAYER", c / "Games/Jedi Knight/player" },
        { "C:\\Games2\\Jedi Knight", c / "GAMES2/jedi knight" },
        { "C:\\Games\\Jedi Knight\\Player\\", c / "Games/Jedi Knight/player" },
        { "C:/Games/Jedi Knight/Player", c / "Games/Jedi Knight/player" },
        { "C:\\Jeux\\Acad\xe9mie\\Player", c / "Jeux/Académie/Player" },
        { "C:\\JEUX\\ACAD\xc9MIE\\player", c / "Jeux/Académie/Player" },
        { "C:\\", c },
        { zPath + "\\Games", c / "Games" },
        { "C:\\Games\\Missing\\Player", std::nullopt },
        { "C:\\Games\\readme.txt", std::nullopt },
        { "D:\\Data", std::nullopt }, // no such drive
        { "\\Player", std::nullopt },
        { "", std::nullopt },
        { "Player", std::nullopt },
    };
    for (const auto& c : cases) {
        const auto got = Wine::HostFolder(m_prefix, FromCodePage(c.windowsPath));
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.windowsPath;
        if (got) {
            EXPECT_EQ(*got, fs::canonical(*c.expected)) << c.windowsPath;
        }
    }
}

TEST_F(GameFolderTest, FindsTheRealPlayerFolderOfTheInstalledGame)
{
    MakePrefix(m_prefix, "main-win64"); // the whole system.reg that Wine wrote
    const fs::path player = m_prefix / "drive_c" / "Games" / "Jedi Knight" / "Player";
    fs::create_directories(player);
    ScopedEnv wine("WINEPREFIX", m_prefix);

    const Desktop::GameLocation game = Desktop::FindGame();
    EXPECT_EQ(game.installPath, "C:\\Games\\Jedi Knight");
    EXPECT_EQ(game.origin.winePrefix, m_prefix);
    EXPECT_EQ(Desktop::DialogFolder(game, PlayerDir(game)), fs::canonical(player));
}

TEST_F(GameFolderTest, NonAsciiInstallPathBecomesUtf8Folder)
{
    MakePrefix(m_prefix, "nonascii-win64");
    const fs::path player = m_prefix / "drive_c" / "Jeux" / "Académie" / "Player";
    fs::create_directories(player);
    ScopedEnv wine("WINEPREFIX", m_prefix);
    const Desktop::GameLocation game = Desktop::FindGame();
    EXPECT_EQ(Desktop::DialogFolder(game, PlayerDir(game)), fs::canonical(player));
}

// Install paths in scripts that code page 1252 lacks, each in a system.reg
// that Wine wrote after reg add: found whole, and the dialog starts in the
// Player folder, named on disk in UTF-8 as Wine names it.
TEST_F(GameFolderTest, FindsAnInstallPathInAnyScript)
{
    const struct {
        const char* registryCase;
        const char* installPath; // UTF-8
    } cases[] = {
        { "cyrillic-win64", "C:\\\u0418\u0433\u0440\u044b\\Jedi Knight" },
        { "greek-win64",
            "C:\\\u03a0\u03b1\u03b9\u03c7\u03bd\u03af\u03b4\u03b9\u03b1\\Jedi Knight" },
        { "polish-win64", "C:\\Gry zr\u0119czno\u015bciowe\\Jedi Knight" },
        { "japanese-win64", "C:\\\u30b2\u30fc\u30e0\\Jedi Knight" },
    };
    for (const auto& c : cases) {
        const fs::path casePrefix = m_root.path() / c.registryCase;
        MakePrefix(casePrefix, c.registryCase);
        const QString installPath = QString::fromUtf8(c.installPath);
        // The folder as Wine makes it on disk: the path after "C:\", in UTF-8.
        const fs::path player
            = casePrefix / "drive_c" / ToPath(installPath.mid(3).replace(u'\\', u'/')) / "Player";
        fs::create_directories(player);
        ScopedEnv wine("WINEPREFIX", casePrefix);

        const Desktop::GameLocation game = Desktop::FindGame();
        EXPECT_EQ(game.installPath, installPath) << c.registryCase;
        EXPECT_EQ(game.origin.winePrefix, casePrefix) << c.registryCase;
        EXPECT_EQ(Desktop::DialogFolder(game, PlayerDir(game)), fs::canonical(player))
            << c.registryCase;
        // Wine finds each part whatever its case, in every script.
        EXPECT_EQ(Desktop::DialogFolder(game, PlayerDir(game).toUpper()), fs::canonical(player))
            << c.registryCase;
        // The code page lookup still gives what RegEnumValueA would: "?" for
        // each character 1252 lacks, one a UTF-16 unit.
        EXPECT_EQ(FromCodePage(InstallPath()).size(), installPath.size()) << c.registryCase;
    }
}

TEST_F(GameFolderTest, UsesThePrefixWhereTheLookupFoundTheGame)
{
    // ~/.wine has the folder but not the key; the Proton prefix has both.
    MakePrefix(m_home.path() / ".wine", "absent-win64");
    fs::create_directories(m_home.path() / ".wine/drive_c/Games/Jedi Knight/Player");
    const fs::path proton = m_home.path() / ".steam/steam/steamapps/compatdata/32380/pfx";
    MakePrefix(proton, "only32-win64");
    const fs::path player = proton / "drive_c/Games/Jedi Knight/Player";
    fs::create_directories(player);

    const Desktop::GameLocation game = Desktop::FindGame();
    EXPECT_EQ(game.origin.winePrefix, proton);
    EXPECT_EQ(Desktop::DialogFolder(game, PlayerDir(game)), fs::canonical(player));
}

TEST_F(GameFolderTest, NoGameOrNoFolderStartsAtHome)
{
    MakePrefix(m_prefix, "absent-win64");
    fs::create_directories(m_prefix / "drive_c/Games/Jedi Knight/Player");
    ScopedEnv wine("WINEPREFIX", m_prefix);
    const Desktop::GameLocation none = Desktop::FindGame();
    EXPECT_EQ(none.installPath, "");
    EXPECT_EQ(Desktop::DialogFolder(none, PlayerDir(none)), m_home.path());
    // Without a prefix that answered, no Windows path is mapped.
    EXPECT_EQ(Desktop::DialogFolder(none, QStringLiteral("C:\\Games\\Jedi Knight\\Player")),
        m_home.path());

    const Desktop::GameLocation game { "C:\\Games\\Jedi Knight", { m_prefix } };
    EXPECT_EQ(Desktop::DialogFolder(game, QStringLiteral("C:\\Games\\Jedi Knight\\Missing")),
        m_home.path());
    EXPECT_EQ(Desktop::DialogFolder(game, PlayerDir(game)),
        fs::canonical(m_prefix / "drive_c/Games/Jedi Knight/Player"));
}

TEST_F(GameFolderTest, AFolderOfThisHostIsTakenAsItIs)
{
    const Desktop::GameLocation none;
    EXPECT_EQ(Desktop::DialogFolder(none, FromPath(m_root.path())), m_root.path());
    EXPECT_EQ(Desktop::DialogFolder(none, FromPath(m_root.path() / "missing")), m_home.path());
}
