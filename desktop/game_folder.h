// The installed game as this host sees it: its install path from the
// registry, and the folder the open dialog starts in. On Windows the game's
// paths are this system's own; elsewhere they belong to the Wine prefix whose
// registry holds the game's key, and are mapped through that prefix's drives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <QString>

namespace Desktop {

// What the registry lookup found, kept by the window for the mapping.
struct GameLocation {
    // The game's "Install Path" value (code page 1252), empty without a game.
    std::string installPath;
    // The Wine prefix whose registry answered; none on Windows or without a game.
    std::optional<std::filesystem::path> winePrefix;
};

// Reads "Install Path" under HKEY_LOCAL_MACHINE\Software\LucasArts
// Entertainment Company\JediKnight\v1.0 through Reg::GetRegValue's rule.
GameLocation FindGame();

// The folder the open dialog starts in for dir: dir itself when it names a
// folder of this host, else the existing folder that dir, as a Windows path of
// the game's system ("C:\Games\Jedi Knight\Player"), names there; the user's
// home folder when it names none.
std::filesystem::path DialogFolder(const GameLocation& game, const QString& dir);

} // namespace Desktop
