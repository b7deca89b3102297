#include "desktop/game_folder.h"

#include <QDir>

#include "desktop/reg_store.h"
#include "runtime/text.h"

#ifdef _WIN32
#include "desktop/windows_store.h"
#else
#include "desktop/wine_prefix.h"
#endif

namespace Desktop {

namespace {

constexpr std::string_view kGameKey = "Software\\LucasArts Entertainment Company\\JediKnight\\v1.0";
constexpr std::string_view kInstallPathValue = "Install Path";

} // namespace

GameLocation FindGame()
{
#ifdef _WIN32
    Reg::WindowsStore store;
    return { Reg::GetRegValue(store, Reg::RootKey::LocalMachine, kGameKey, kInstallPathValue), {} };
#else
    Wine::PrefixStore store(Wine::PrefixCandidates());
    std::string installPath
        = Reg::GetRegValue(store, Reg::RootKey::LocalMachine, kGameKey, kInstallPathValue);
    return { std::move(installPath), store.openedPrefix() };
#endif
}

std::filesystem::path DialogFolder(const GameLocation& game, const QString& dir)
{
    std::error_code ec;
    const std::filesystem::path asIs = ToPath(dir);
    if (!dir.isEmpty() && asIs.is_absolute() && std::filesystem::is_directory(asIs, ec))
        return asIs;
#ifndef _WIN32
    if (game.winePrefix) {
        if (auto folder = Wine::HostFolder(*game.winePrefix, ToCodePage(dir)))
            return *folder;
    }
#else
    static_cast<void>(game);
#endif
    return ToPath(QDir::homePath());
}

} // namespace Desktop
