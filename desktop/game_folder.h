// The installed game as this host sees it: its install path from the
// registry, and the folder the open dialog starts in.
#pragma once

#include <filesystem>

#include <QString>

#include "desktop/reg.h"

namespace Desktop {

// What the registry lookup found, kept by the window for the mapping.
struct GameLocation {
    // The game's "Install Path" value as the registry holds it (UTF-16), so
    // a path in any script stays whole; empty without a game.
    QString installPath;
    // Where the registry that answered lives.
    Reg::Origin origin;
};

// Reads "Install Path" under HKEY_LOCAL_MACHINE\Software\LucasArts
// Entertainment Company\JediKnight\v1.0 with Reg::GetRegValueW. Throws
// nothing: a search that fails finds no game.
GameLocation FindGame();

// The folder the open dialog starts in for dir: dir itself when it names a
// folder of this host, else the folder that dir, as a path of the game's
// system ("C:\Games\Jedi Knight\Player"), names here (see MapToHost); the
// user's home folder when it names none.
std::filesystem::path DialogFolder(const GameLocation& game, const QString& dir);

} // namespace Desktop
