#include "charfile/layout.h"

namespace CharFile {

bool PassesVersionCheck(std::string_view versionText)
{
    if (versionText.size() < kVersion.size())
        return false;
    for (std::size_t i = 0; i < kVersion.size(); ++i) {
        char c = versionText[i];
        // Only ASCII capitals can lower-case into "version 1"; code page 1252
        // has no other letter that does.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kVersion[i])
            return false;
    }
    return true;
}

std::optional<int> LevelOf(std::string_view line)
{
    if (line.empty())
        return std::nullopt;
    const char c = line.size() >= 8 ? line[line.size() - 8] : line.front();
    if (c < '0' || c > '9')
        return std::nullopt;
    return c - '0';
}

} // namespace CharFile
