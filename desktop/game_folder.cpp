#include "desktop/game_folder.h"

#include <QDir>

#include "desktop/host_path.h"
#include "runtime/text.h"

namespace Desktop {

namespace {

constexpr std::string_view kGameKey = "Software\\LucasArts Entertainment Company\\JediKnight\\v1.0";
constexpr std::string_view kInstallPathValue = "Install Path";

} // namespace

GameLocation FindGame()
{
    GameLocation game;
    game.installPath
        = Reg::GetRegValue(Reg::RootKey::LocalMachine, kGameKey, kInstallPathValue, &game.origin);
    return game;
}

std::filesystem::path DialogFolder(const GameLocation& game, const QString& dir)
{
    std::error_code ec;
    const std::filesystem::path asIs = ToPath(dir);
    if (!dir.isEmpty() && asIs.is_absolute() && std::filesystem::is_directory(asIs, ec))
        return asIs;
    if (auto mapped = MapToHost(game.origin, ToCodePage(dir)))
        return *mapped;
    return ToPath(QDir::homePath());
}

} // namespace Desktop
