// The open dialog's starting folder on Windows: the game's Windows path is a
// folder of this system as it stands, or else the home folder.
#include "desktop/game_folder.h"

#include <optional>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "runtime/test_support.h"
#include "runtime/text.h"

namespace fs = std::filesystem;

TEST(DialogFolderWindows, TakesAnExistingFolderElseHome)
{
    TempFolder root;
    const fs::path player = root / "Jedi Knight" / "Player";
    fs::create_directories(player);
    fs::create_directories(root.path() / L"Acad\u00e9mie");
    WriteBytes(root / "readme.txt", "x");
    // The game's path in code page 1252, as the registry gives it.
    const std::string base = ToCodePage(FromPath(root.path()));

    const struct {
        std::string windowsPath;
        std::optional<fs::path> expected; // nullopt: the home folder
    } cases[] = {
        { base + "\\Jedi Knight\\Player", player },
        { base + "\\JEDI KNIGHT\\player", player },
        { base + "\\Jedi Knight\\Player\\", player },
        { base + "\\Acad\xe9mie", root.path() / L"Acad\u00e9mie" },
        { base + "\\Jedi Knight\\Missing", std::nullopt },
        { base + "\\readme.txt", std::nullopt },
        { "\\Player", std::nullopt }, // no game: the install path is empty
        { "", std::nullopt },
    };
    const fs::path home = ToPath(QDir::homePath());
    for (const auto& c : cases) {
        const fs::path got = Desktop::DialogFolder({}, FromCodePage(c.windowsPath));
        if (c.expected) {
            // The same folder: Windows names ignore case and a last backslash.
            const QString gotFolder = QFileInfo(FromPath(got)).canonicalFilePath();
            const QString expectedFolder = QFileInfo(FromPath(*c.expected)).canonicalFilePath();
            EXPECT_EQ(gotFolder.compare(expectedFolder, Qt::CaseInsensitive), 0)
                << c.windowsPath << " -> " << gotFolder.toStdString();
        } else {
            EXPECT_EQ(got, home) << c.windowsPath;
        }
    }
}
