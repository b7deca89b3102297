// Where a path of the game's system lies on this host. On Windows the game's
// paths are this host's own (host_path_windows.cpp); elsewhere they belong to
// the Wine prefix whose registry held the game's key, and are mapped through
// that prefix's drive links (host_path_wine.cpp).
#pragma once

#include <filesystem>
#include <optional>

#include <QString>

#include "desktop/reg.h"

namespace Desktop {

// The existing host folder that windowsPath ("C:\...") names on the system
// the registry at origin belongs to; nothing where there is no such folder,
// or the path needs no mapping.
std::optional<std::filesystem::path> MapToHost(
    const Reg::Origin& origin, const QString& windowsPath);

} // namespace Desktop
