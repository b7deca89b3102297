// The lookup of the game at start-up over registry files that are not
// regular files (a FIFO, a socket, a link to a device), too big, or holding
// a runaway line: each counts as no game found in its prefix, and none
// holds the lookup up.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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
        EXPECT_EQ(InstallPath(), "") << c.what;
    }
    ScopedEnv named("WINEPREFIX", files.path());
    fs::rename(files / "fifo", files / "system.reg");
    EXPECT_EQ(InstallPath(), "") << "a FIFO itself";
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
        EXPECT_EQ(InstallPath(), c.expected) << c.what;
    }
}

TEST_F(SpecialRegistryTest, FifoWithAWriterIsNotRead)
{
    TempFolder prefix;
    const std::string head = "WINE REGISTRY Version 2\n";
    const FifoWithWriter fifo(prefix / "system.reg", head);

    ScopedEnv named("WINEPREFIX", prefix.path());
    EXPECT_EQ(InstallPath(), "");
    EXPECT_EQ(fifo.left(), head) << "nothing read from the FIFO";
}

TEST_F(SpecialRegistryTest, NextPrefixIsTriedAfterOneWithoutARegularRegistry)
{
    TempFolder named;
    MakeFifo(named / "system.reg");
    ScopedEnv prefix("WINEPREFIX", named.path());
    MakePrefix(m_home.path() / ".wine", "main-win32");
    EXPECT_EQ(InstallPath(), kFound);
    EXPECT_EQ(Desktop::FindGame().origin.winePrefix, m_home.path() / ".wine");
}

TEST_F(SpecialRegistryTest, SteamLibraryListThatIsAFifoLeavesTheSteamFolder)
{
    const fs::path steam = m_home.path() / ".steam/steam";
    MakePrefix(steam / "steamapps/compatdata/6020/pfx", "main-win32");
    MakeFifo(steam / "steamapps/libraryfolders.vdf");
    EXPECT_EQ(InstallPath(), kFound);
    EXPECT_EQ(Desktop::FindGame().origin.winePrefix, steam / "steamapps/compatdata/6020/pfx");
}

// Start-up waits on the Steam search, so what it reads of Steam's list is
// bounded whatever the list holds: a list over 1 MiB is not read at all, and
// only the first 64 libraries it names (Steam's own folder first) are looked
// in. The bounds show in what is found on either side of them.
TEST_F(SpecialRegistryTest, HugeSteamListsDoNotHoldTheLookupBack)
{
    const fs::path steam = m_home.path() / ".steam/steam";
    const fs::path list = steam / "steamapps/libraryfolders.vdf";
    fs::create_directories(list.parent_path());
    TempFolder libraries;
    const auto library = [&](int at) { return libraries / ("lib" + std::to_string(at)); };
    const auto entry = [&](int at) { return "\t\t\"path\"\t\t\"" + library(at).string() + "\"\n"; };
    const auto withGameIn = [&](int at) {
        const fs::path pfx = library(at) / "steamapps/compatdata/1/pfx";
        MakePrefix(pfx, "main-win32");
        return pfx;
    };

    // The game in the first library listed, in a list of 1 MiB and in one a
    // byte longer: the padding is one line of spaces after the entry.
    const fs::path first = withGameIn(0);
    const std::string head = "\"libraryfolders\"\n{\n" + entry(0);
    for (const std::uint64_t size :
        { std::uint64_t { 1 } << 20, (std::uint64_t { 1 } << 20) + 1 }) {
        const std::string tail = "\n}\n";
        WriteBytes(list, head + std::string(size - head.size() - tail.size(), ' ') + tail);
        const bool read = size <= std::uint64_t { 1 } << 20;
        EXPECT_EQ(Desktop::FindGame().origin.winePrefix, read ? std::optional(first) : std::nullopt)
            << "a list of " << size << " bytes";
    }
    fs::remove_all(library(0));

    // 20,000 libraries listed: the 63rd after Steam's own folder is looked
    // in, the 64th and the 10,000th are not.
    std::string text = "\"libraryfolders\"\n{\n";
    for (int i = 0; i < 20000; ++i)
        text += entry(i);
    WriteBytes(list, text + "}\n");
    ASSERT_LT(text.size(), std::size_t { 1 } << 20) << "the list must be read";
    for (const int at : { 62, 63, 9999 }) {
        const fs::path pfx = withGameIn(at);
        EXPECT_EQ(
            Desktop::FindGame().origin.winePrefix, at == 62 ? std::optional(pfx) : std::nullopt)
            << "library " << at;
        fs::remove_all(library(at));
    }
}
