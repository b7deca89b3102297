#include "desktop/wine_prefix.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QRegularExpression>

#include "desktop/text_lines.h"
#include "runtime/error.h"
#include "runtime/text.h"

namespace fs = std::filesystem;

namespace Wine {
namespace {

fs::path HomeFolder()
{
    return ToPath(QDir::homePath());
}

// The library folders that Steam lists in libraryfolders.vdf, lines such as
//     "path"		"/mnt/games/SteamLibrary"
std::vector<fs::path> SteamLibraries(const fs::path& steam)
{
    std::vector<fs::path> libraries { steam };
    try {
        TextLines in(steam / "steamapps" / "libraryfolders.vdf");
        std::string line;
        while (in.next(line)) {
            const auto key = line.find("\"path\"");
            if (key == std::string::npos)
                continue;
            const auto open = line.find('"', key + 6);
            if (open == std::string::npos)
                continue;
            std::string path;
            std::size_t i = open + 1;
            for (; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                path.push_back(line[i]);
            }
            if (i < line.size() && !path.empty())
                libraries.emplace_back(path);
        }
    } catch (const RuntimeError&) {
        // No list, or one that cannot be read in full: the libraries so far.
    }
    return libraries;
}

void AddOnce(std::vector<fs::path>& seen, const fs::path& folder, std::vector<fs::path>& out)
{
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec || std::find(seen.begin(), seen.end(), real) != seen.end())
        return;
    seen.push_back(real);
    out.push_back(folder);
}

std::vector<fs::path> ProtonPrefixes(const fs::path& home)
{
    const fs::path roots[] = {
        home / ".steam" / "steam",
        home / ".local" / "share" / "Steam",
        home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam",
    };
    // ~/.steam/steam is most often a link to one of the others.
    std::vector<fs::path> seen;
    std::vector<fs::path> steams;
    for (const fs::path& root : roots)
        AddOnce(seen, root, steams);
    // Each Steam lists itself among its libraries.
    std::vector<fs::path> seenLibraries;
    std::vector<fs::path> libraries;
    for (const fs::path& steam : steams) {
        for (const fs::path& library : SteamLibraries(steam))
            AddOnce(seenLibraries, library, libraries);
    }

    std::vector<fs::path> prefixes;
    for (const fs::path& library : libraries) {
        std::error_code ec;
        std::vector<fs::path> games;
        for (fs::directory_iterator it(library / "steamapps" / "compatdata", ec), end;
             !ec && it != end; it.increment(ec)) {
            std::error_code kindError;
            if (fs::is_directory(it->path() / "pfx", kindError))
                games.push_back(it->path() / "pfx");
        }
        std::sort(games.begin(), games.end());
        prefixes.insert(prefixes.end(), games.begin(), games.end());
    }
    return prefixes;
}

bool IsText(std::uint32_t type)
{
    return type == Wine::TypeSz || type == Wine::TypeExpandSz || type == Wine::TypeMultiSz;
}

} // namespace

std::vector<fs::path> PrefixCandidates()
{
    std::vector<fs::path> candidates;
    const fs::path home = HomeFolder();
    const char* named = std::getenv("WINEPREFIX");
    if (named && *named)
        candidates.emplace_back(named);
    const fs::path standard = home / ".wine";
    if (candidates.empty() || candidates.front() != standard)
        candidates.push_back(standard);
    for (const fs::path& prefix : ProtonPrefixes(home))
        candidates.push_back(prefix);
    return candidates;
}

std::optional<std::vector<Wine::RegistryValue>> ReadMachineKey(
    const fs::path& prefix, std::string_view keyPath)
{
    const Wine::RegistryFile file(prefix / "system.reg");
    if (!file.isValid())
        return std::nullopt;
    const QString path = FromCodePage(keyPath);
    static const QString software = QStringLiteral("Software\\");
    static const QString wow = QStringLiteral("Wow6432Node");
    if (file.arch() == Wine::Arch::Win64 && path.startsWith(software, Qt::CaseInsensitive)) {
        const QString rest = path.mid(software.size());
        const bool alreadyThere = rest.compare(wow, Qt::CaseInsensitive) == 0
            || rest.startsWith(wow + u'\\', Qt::CaseInsensitive);
        if (!rest.isEmpty() && !alreadyThere) {
            if (auto values = file.readKey(software + wow + u'\\' + rest))
                return values;
        }
    }
    return file.readKey(path);
}

std::string AnsiData(const Wine::RegistryValue& value)
{
    return IsText(value.type) ? ToCodePage(Wine::TextFromUtf16Le(value.data)) : value.data;
}

PrefixStore::PrefixStore(std::vector<fs::path> candidates)
    : m_candidates(std::move(candidates))
{
}

long PrefixStore::openKey(Reg::RootKey, std::string_view keyPath)
{
    m_opened.reset();
    m_values.clear();
    for (const fs::path& prefix : m_candidates) {
        if (auto values = ReadMachineKey(prefix, keyPath)) {
            m_opened = prefix;
            m_values = std::move(*values);
            return Reg::Success;
        }
    }
    return Reg::FileNotFound;
}

long PrefixStore::enumValue(std::uint32_t index, char* name, std::uint32_t& nameLength,
    unsigned char* data, std::uint32_t& dataSize)
{
    if (index >= m_values.size())
        return Reg::NoMoreItems;
    const Wine::RegistryValue& value = m_values[index];
    const std::string nameBytes = ToCodePage(value.name);
    const std::string dataBytes = AnsiData(value);

    // Data that does not fit leaves both buffers untouched, as Windows does.
    if (dataBytes.size() > dataSize) {
        dataSize = static_cast<std::uint32_t>(dataBytes.size());
        return Reg::MoreData;
    }
    std::memcpy(data, dataBytes.data(), dataBytes.size());
    dataSize = static_cast<std::uint32_t>(dataBytes.size());

    // A name that does not fit is cut to the buffer, its length left alone.
    if (nameBytes.size() >= nameLength) {
        if (nameLength > 0) {
            std::memcpy(name, nameBytes.data(), nameLength - 1);
            name[nameLength - 1] = '\0';
        }
        return Reg::MoreData;
    }
    std::memcpy(name, nameBytes.data(), nameBytes.size());
    name[nameBytes.size()] = '\0';
    nameLength = static_cast<std::uint32_t>(nameBytes.size());
    return Reg::Success;
}

void PrefixStore::closeKey()
{
    m_values.clear();
}

std::optional<fs::path> HostFolder(const fs::path& prefix, std::string_view windowsPath)
{
    const QString path = FromCodePage(windowsPath);
    if (path.size() < 2 || path[1] != u':' || !path[0].isLetter() || path[0].unicode() > 0x7f)
        return std::nullopt;
    std::error_code ec;
    fs::path folder = fs::canonical(prefix / "dosdevices" / ToPath(path.left(2).toLower()), ec);
    if (ec)
        return std::nullopt;
    const fs::path drive = folder;

    for (const QString& part :
        path.mid(2).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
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

namespace Reg {

std::string GetRegValue(RootKey root, std::string_view keyPath, std::string_view valueName)
{
    Wine::PrefixStore store(Wine::PrefixCandidates());
    return GetRegValue(store, root, keyPath, valueName);
}

} // namespace Reg
