// The lookup of the game at start-up over registry files that are not
// regular files (a FIFO, a socket, a link to a device), too big, or holding
// a runaway line: each counts as no game found in its prefix, at once.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "desktop/game_folder.h"
#include "desktop/steam_prefixes.h"
#include "desktop/test_prefix.h"
#include "desktop/wine_prefix.h"
#include "desktop/wine_registry.h"
#include "runtime/test_special_files.h"
#include "runtime/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFound = "C:\\Games\\Jedi Knight";

// An empty home, so that the machine's own ~/.wine and Steam stay out.
class SpecialRegistryTest : public ::testing::Test {
protected:
    // The install path that the lookup finds, and that it finds it at once.
    std::string promptInstallPath()
    {
        const auto start = std::chrono::steady_clock::now();
        std::string path = InstallPath();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        return path;
    }

    IsolatedHome m_home;
    // A registry file that blocks or never ends fails the test, not the run.
    Deadline m_deadline { 60 };
};

// The game's key in a 32-bit prefix, followed by another section so that
// reading the key stops before whatever comes after the text.
std::string RegistryText()
{
    return ReadBytes(TestData("main-win32") / "system.reg")
        + "\n[Software\\\\Strevane\\\\After] 1797935677\n#time=1dd92000b342f2a\n";
}

} // namespace

TEST_F(SpecialRegistryTest, RegistryThatIsNoRegularFileHoldsNoGame)
{
    TempFolder files;
    MakeFifo(files / "fifo");
    const BoundSocket socket(files / "socket");
    const fs::path sparse = WriteBytes(files / "sparse.reg", RegistryText());
    fs::resize_file(sparse, Wine::kMaxRegistryBytes + 1);

    const struct {
        const char* what;
        fs::path target;
    } cases[] = {
        { "a FIFO", files / "fifo" },
        { "a socket", files / "socket" },
        { "/dev/zero", "/dev/zero" },
        { "/dev/null", "/dev/null" },
        { "a file over 256 MiB", sparse },
    };
    for (const auto& c : cases) {
        TempFolder prefix;
        fs::create_symlink(c.target, prefix / "system.reg");
        ScopedEnv named("WINEPREFIX", prefix.path());
        EXPECT_EQ(promptInstallPath(), "") << c.what;
    }
    ScopedEnv named("WINEPREFIX", files.path());
    fs::rename(files / "fifo", files / "system.reg");
    EXPECT_EQ(promptInstallPath(), "") << "a FIFO itself";
}

TEST_F(SpecialRegistryTest, BoundsAreOnTheFileAndEachLine)
{
    const std::string text = RegistryText();
    const std::size_t header = text.find('[');
    const auto withLine = [&](std::size_t size) {
        return text.substr(0, header) + ";" + std::string(size - 1, 'x') + "\n"
            + text.substr(header);
    };
    const struct {
        const char* what;
        std::function<void(const fs::path&)> write;
        std::string expected;
    } cases[] = {
        { "256 MiB",
            [&](const fs::path& file) {
                WriteBytes(file, text);
                fs::resize_file(file, Wine::kMaxRegistryBytes);
            },
            kFound },
        { "a byte more",
            [&](const fs::path& file) {
                WriteBytes(file, text);
                fs::resize_file(file, Wine::kMaxRegistryBytes + 1);
            },
            "" },
        { "a line of 1 MiB", [&](const fs::path& file) { WriteBytes(file, withLine(1 << 20)); },
            kFound },
        { "a line a byte longer",
            [&](const fs::path& file) { WriteBytes(file, withLine((1 << 20) + 1)); }, "" },
    };
    TempFolder prefix;
    ScopedEnv named("WINEPREFIX", prefix.path());
    for (const auto& c : cases) {
        c.write(prefix / "system.reg");
        EXPECT_EQ(promptInstallPath(), c.expected) << c.what;
    }
}

TEST_F(SpecialRegistryTest, FifoWithAWriterIsNotRead)
{
    TempFolder prefix;
    const std::string head = "WINE REGISTRY Version 2\n";
    const FifoWithWriter fifo(prefix / "system.reg", head);

    ScopedEnv named("WINEPREFIX", prefix.path());
    EXPECT_EQ(promptInstallPath(), "");
    EXPECT_EQ(fifo.left(), head) << "nothing read from the FIFO";
}

TEST_F(SpecialRegistryTest, NextPrefixIsTriedAfterOneWithoutARegularRegistry)
{
    TempFolder named;
    MakeFifo(named / "system.reg");
    ScopedEnv prefix("WINEPREFIX", named.path());
    MakePrefix(m_home.path() / ".wine", "main-win32");
    EXPECT_EQ(promptInstallPath(), kFound);
    EXPECT_EQ(Desktop::FindGame().origin.winePrefix, m_home.path() / ".wine");
}

TEST_F(SpecialRegistryTest, SteamLibraryListThatIsAFifoLeavesTheSteamFolder)
{
    const fs::path steam = m_home.path() / ".steam/steam";
    MakePrefix(steam / "steamapps/compatdata/6020/pfx", "main-win32");
    MakeFifo(steam / "steamapps/libraryfolders.vdf");
    EXPECT_EQ(promptInstallPath(), kFound);
    EXPECT_EQ(Desktop::FindGame().origin.winePrefix, steam / "steamapps/compatdata/6020/pfx");
}

// Start-up waits on the Steam search, so Steam's list is bounded whatever it
// holds: a list over 1 MiB is not read, and only the first 64 libraries it
// names are looked in. Either way the lookup answers at once.
TEST_F(SpecialRegistryTest, HugeSteamListsDoNotHoldTheLookupBack)
{
    const fs::path steam = m_home.path() / ".steam/steam";
    const fs::path list = steam / "steamapps/libraryfolders.vdf";
    fs::create_directories(list.parent_path());
    const auto entry
        = [](const fs::path& library) { return "\t\t\"path\"\t\t\"" + library.string() + "\"\n"; };
    const auto timedLookup = [&] {
        const auto start = std::chrono::steady_clock::now();
        const Desktop::GameLocation game = Desktop::FindGame();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(500));
        return game;
    };

    // 250 MB: only Steam's own folder is searched.
    MakePrefix(steam / "steamapps/compatdata/6020/pfx", "main-win32");
    WriteBytes(list, "\"libraryfolders\"\n{\n");
    fs::resize_file(list, std::uintmax_t { 250 } << 20);
    EXPECT_EQ(timedLookup().origin.winePrefix, steam / "steamapps/compatdata/6020/pfx");
    fs::remove_all(steam / "steamapps/compatdata");

    // 20,000 real libraries: the game in the 10th is found, in the 100th not.
    TempFolder libraries;
    std::string text = "\"libraryfolders\"\n{\n";
    for (int i = 0; i < 20000; ++i) {
        const fs::path library = libraries / ("lib" + std::to_string(i));
        fs::create_directory(library);
        text += entry(library);
    }
    WriteBytes(list, text + "}\n");
    ASSERT_LT(text.size(), std::size_t { 1 } << 20) << "the list must be read";
    for (const int at : { 10, 100 }) {
        const fs::path pfx
            = libraries / ("lib" + std::to_string(at)) / "steamapps/compatdata/1/pfx";
        MakePrefix(pfx, "main-win32");
        const Desktop::GameLocation game = timedLookup();
        EXPECT_EQ(game.installPath, at == 10 ? kFound : "") << "library " << at;
        fs::remove_all(libraries / ("lib" + std::to_string(at)) / "steamapps");
    }
}

// A library of more prefixes than any Steam makes: only so many of its
// entries are looked at, so start-up does not follow its size.
TEST_F(SpecialRegistryTest, AHugeLibraryOfPrefixesIsLookedInOnlyInPart)
{
    const fs::path compatdata = m_home.path() / ".steam/steam/steamapps/compatdata";
    for (int i = 0; i < 3000; ++i)
        fs::create_directories(compatdata / std::to_string(i) / "pfx");
    const std::vector<fs::path> prefixes = Wine::ProtonPrefixes(m_home.path());
    EXPECT_EQ(prefixes.size(), 1024u);
    EXPECT_TRUE(std::is_sorted(prefixes.begin(), prefixes.end()));
}
