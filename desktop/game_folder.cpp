/*
 * Ties the registry lookup to the choice of the dialog's starting folder. The origin that FindGame
 * stores beside the install path is what DialogFolder later hands to MapToHost, so the two must
 * stay together.
 */
#include "desktop/game_folder.h"

#include <QDir>

#include "desktop/host_path.h"
#include "runtime/text.h"

namespace Desktop {

namespace {

constexpr std::u16string_view kGameKey
    = u"Software\\LucasArts Entertainment Company\\JediKnight\\v1.0";
constexpr std::u16string_view kInstallPathValue = u"Install Path";

} // namespace

GameLocation FindGame()
{
    try {
        GameLocation game;
        const std::u16string path = Reg::GetRegValueW(
            Reg::RootKey::LocalMachine, kGameKey, kInstallPathValue, &game.origin);
        game.installPath = QString::fromStdU16String(path);
        return game;
    } catch (...) {
        // Whatever stopped the search (memory running out, say), start-up
        // goes on as without a game.
        return {};
    }
}

std::filesystem::path DialogFolder(const GameLocation& game, const QString& dir)
{
    std::error_code ec;
    const std::filesystem::path asIs = ToPath(dir);
    // A relative dir such as "Player" must not resolve against the working directory. With ec, a
    // failed check counts as no folder instead of throwing.
    if (!dir.isEmpty() && asIs.is_absolute() && std::filesystem::is_directory(asIs, ec))
        return asIs;
    if (auto mapped = MapToHost(game.origin, dir))
        return *mapped;
    return ToPath(QDir::homePath());
}

} // namespace Desktop
