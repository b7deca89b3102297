#include "charfile/compose.h"

#include "linesel/get_lines.h"
#include "runtime/error.h"

namespace CharFile {

namespace {

// The fetched head line less its last `drop` characters, or empty text when
// the fetch fails or brings less than that.
std::string HeadPart(const std::filesystem::path& file, int line, std::size_t drop)
{
    std::string text;
    try {
        text = GetLines::GetLinesText(file, std::to_string(line));
    } catch (const RuntimeError&) {
        return {};
    }
    if (text.size() < drop)
        return {};
    text.resize(text.size() - drop);
    return text;
}

} // namespace

std::string GetTopPart(const std::filesystem::path& file, std::string_view w)
{
    std::string top;
    for (int line = 0; line < kHeadLineCount; ++line) {
        top += HeadPart(file, line, line == 3 ? 2 : 1);
        top += w;
    }
    top += w;
    top += kForcePowersText;
    top += w;
    return top;
}

std::string GetFPLevs(const Levels& levels, std::string_view w)
{
    std::string entries;
    for (std::size_t i = 0; i < kRowCount; ++i) {
        entries += kEntryBin;
        entries += std::to_string(kForcePowers[i].bin);
        entries += kEntryValue;
        entries += std::to_string(levels[i]);
        entries += kEntryDecimals;
        entries += w;
    }
    return entries;
}

std::string ComposeText(const std::filesystem::path& file, const Levels& levels, std::string_view w)
{
    return GetTopPart(file, w) + GetFPLevs(levels, w) + std::string(kSpendableStarsText);
}

} // namespace CharFile
