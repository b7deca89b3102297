/*
 * Walks a Windows path part by part from the folder its drive link leads to, where each part must
 * name an existing folder. MapToHost starts the walk only when the lookup recorded a Wine prefix.
 */
#include "desktop/host_path.h"

#include <QRegularExpression>

#include "desktop/wine_prefix.h"
#include "runtime/text.h"

namespace fs = std::filesystem;

namespace Wine {

std::optional<fs::path> HostFolder(const fs::path& prefix, const QString& path)
{
    if (path.size() < 2 || path[1] != u':' || !path[0].isLetter() || path[0].unicode() > 0x7f)
        return std::nullopt;
    std::error_code ec;
    // "C:\Games" starts at dosdevices/c:, lower-cased to match the link's name; canonical fails
    // when the prefix has no such drive.
    fs::path folder = fs::canonical(prefix / "dosdevices" / ToPath(path.left(2).toLower()), ec);
    if (ec)
        return std::nullopt;
    const fs::path drive = folder;

    for (const QString& part :
        path.mid(2).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // The drive's folder is the ceiling: "C:\..\Games" gives the same folder as
            // "C:\Games".
            if (folder != drive)
                folder = folder.parent_path();
            continue;
        }
        const fs::path exact = folder / ToPath(part);
        if (fs::is_directory(exact, ec)) {
            folder = exact;
            continue;
        }
        // Wine finds a part whatever its case on disk.
        std::optional<fs::path> match;
        // A file of the same name is passed over, and a folder that can't be listed sets ec, which
        // leaves no match.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code kindError;
            if (FromPath(it->path().filename()).compare(part, Qt::CaseInsensitive) == 0
                && fs::is_directory(it->path(), kindError)) {
                match = it->path();
                break;
            }
        }
        if (!match)
            return std::nullopt;
        folder = *match;
    }
    return folder;
}

} // namespace Wine

namespace Desktop {

std::optional<fs::path> MapToHost(const Reg::Origin& origin, const QString& windowsPath)
{
    if (!origin.winePrefix)
        return std::nullopt;
    return Wine::HostFolder(*origin.winePrefix, windowsPath);
}

} // namespace Desktop
