#include "desktop/game_folder.h"

#include <QDir>

#include "runtime/text.h"

#ifndef _WIN32
#include "desktop/wine_prefix.h"
#endif

namespace Desktop {

std::filesystem::path DialogFolder(std::string_view windowsPath)
{
#ifdef _WIN32
    const std::filesystem::path folder = ToPath(FromCodePage(windowsPath));
    std::error_code ec;
    if (!windowsPath.empty() && std::filesystem::is_directory(folder, ec))
        return folder;
#else
    if (auto folder = Wine::HostFolder(Wine::GamePrefix(), windowsPath))
        return *folder;
#endif
    return ToPath(QDir::homePath());
}

} // namespace Desktop
