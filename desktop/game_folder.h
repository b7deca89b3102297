// Where the open dialog starts: the host folder for a Windows path of the
// game, such as "C:\Games\Jedi Knight\Player".
#pragma once

#include <filesystem>
#include <string_view>

namespace Desktop {

// The existing host folder that windowsPath (code page 1252 bytes) names, or
// the user's home folder when it names none.
std::filesystem::path DialogFolder(std::string_view windowsPath);

} // namespace Desktop
