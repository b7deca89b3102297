/*
 * Appends the saved text piece by piece, head, entries, then closing text, so the order of the
 * appends alone decides which line a row lands on when the file is loaded again.
 */
#include "charfile/compose.h"

namespace CharFile {

std::string GetTopPart(const Snapshot& file, std::string_view lineEnd)
{
    std::string top;
    for (int line = 0; line < kHeadLineCount; ++line) {
        // Less its last character (the LF), line 3 less its last two; a
        // fetch that brings less than that leaves nothing.
        const std::size_t drop = line == 3 ? 2 : 1;
        const std::string text = file.fetched(line).value_or(std::string());
        // "version 1" CR LF is 11 characters: the first 10 stay, CR included, and a LF as lineEnd
        // completes the pair again. Without this test the subtraction would wrap round on an empty
        // text.
        if (text.size() >= drop)
            top.append(text, 0, text.size() - drop);
        top += lineEnd;
    }
    top += lineEnd;
    top += kForcePowersText;
    top += lineEnd;
    return top;
}

std::string GetFPLevs(const Levels& levels, std::string_view lineEnd)
{
    std::string entries;
    for (std::size_t i = 0; i < kRowCount; ++i) {
        entries += kEntryBin;
        entries += std::to_string(kForcePowers[i].bin);
        entries += kEntryValue;
        entries += std::to_string(levels[i]);
        entries += kEntryDecimals;
        entries += lineEnd;
    }
    return entries;
}

std::string ComposeText(const Snapshot& file, const Levels& levels, std::string_view lineEnd)
{
    return GetTopPart(file, lineEnd) + GetFPLevs(levels, lineEnd)
        + std::string(kSpendableStarsText);
}

} // namespace CharFile
