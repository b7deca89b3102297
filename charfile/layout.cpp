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

} // namespace CharFile
