#include "desktop/steam_prefixes.h"

#include <algorithm>
#include <string>

#include "runtime/error.h"
#include "runtime/line_reader.h"

namespace fs = std::filesystem;

namespace Wine {
namespace {

// A real list is a few kilobytes and names a handful of libraries.
constexpr std::uint64_t kMaxListBytes = std::uint64_t { 1 } << 20;
constexpr std::size_t kMaxLibraries = 64;
// A library holds a prefix for each game ever run through Proton: hundreds
// at most.
constexpr std::size_t kMaxPrefixesPerLibrary = 1024;

// The library folders that Steam lists in libraryfolders.vdf, lines such as
//     "path"		"/mnt/games/SteamLibrary"
std::vector<fs::path> SteamLibraries(const fs::path& steam)
{
    std::vector<fs::path> libraries { steam };
    try {
        LineReader in(steam / "steamapps" / "libraryfolders.vdf", { .fileBytes = kMaxListBytes });
        std::string line;
        while (libraries.size() < kMaxLibraries && in.next(line)) {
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

} // namespace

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
        for (const fs::path& library : SteamLibraries(steam)) {
            if (libraries.size() < kMaxLibraries)
                AddOnce(seenLibraries, library, libraries);
        }
    }

    std::vector<fs::path> prefixes;
    for (const fs::path& library : libraries) {
        std::error_code ec;
        std::vector<fs::path> games;
        std::size_t looked = 0;
        for (fs::directory_iterator it(library / "steamapps" / "compatdata", ec), end;
             !ec && it != end && looked < kMaxPrefixesPerLibrary; it.increment(ec), ++looked) {
            std::error_code kindError;
            if (fs::is_directory(it->path() / "pfx", kindError))
                games.push_back(it->path() / "pfx");
        }
        std::sort(games.begin(), games.end());
        prefixes.insert(prefixes.end(), games.begin(), games.end());
    }
    return prefixes;
}

} // namespace Wine
