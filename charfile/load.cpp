#include "charfile/load.h"

#include "linesel/get_lines.h"
#include "runtime/error.h"

namespace CharFile {

namespace {

std::optional<std::string> Fetch(const std::filesystem::path& file, int line)
{
    try {
        return GetLines::GetLinesText(file, std::to_string(line));
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

} // namespace

std::string RowReason(const ForcePower& row)
{
    return std::string(row.caption) + " (line " + std::to_string(row.line + 1)
        + ") holds no level from 0 to " + std::to_string(row.highest) + ".";
}

LoadResult LoadLevels(const std::filesystem::path& file)
{
    LoadResult result;
    const auto version = Fetch(file, kVersionLine);
    if (!version || !PassesVersionCheck(*version))
        return result;

    Levels levels {};
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const ForcePower& row = kForcePowers[i];
        const auto fetched = Fetch(file, row.line);
        const auto level = fetched ? LevelOf(*fetched) : std::nullopt;
        if (!level || *level > row.highest) {
            result.reason = RowReason(row);
            return result;
        }
        levels[i] = *level;
    }

    result.accepted = true;
    result.levels = levels;
    result.message = Fetch(file, kMessageLine);
    return result;
}

std::string InvalidFilePromptText(std::string_view reason)
{
    std::string prompt(kInvalidFilePrompt);
    if (!reason.empty()) {
        prompt += '\r';
        prompt += reason;
    }
    return prompt;
}

} // namespace CharFile
