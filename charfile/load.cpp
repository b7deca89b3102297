#include "charfile/load.h"

#include "linesel/get_lines.h"
#include "runtime/error.h"
#include "runtime/regular_file.h"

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

// Why the file cannot be read at all, in words that follow its name.
Rejected Unreadable(const RuntimeError& error)
{
    if (dynamic_cast<const NotRegularFileError*>(&error))
        return { "is not a regular file.", true };
    if (error.number() == Err::InputPastEnd)
        return { "is empty.", true };
    return { "cannot be read: " + error.description() + ".", true };
}

std::string RowReason(const ForcePower& row)
{
    return std::string(row.caption) + " (line " + std::to_string(row.line + 1)
        + ") holds no level from 0 to " + std::to_string(row.highest) + ".";
}

} // namespace

LoadOutcome LoadLevels(const std::filesystem::path& file)
{
    std::string version;
    try {
        version = GetLines::GetLinesText(file, std::to_string(kVersionLine));
    } catch (const RuntimeError& error) {
        return Unreadable(error);
    }
    if (!PassesVersionCheck(version))
        return Rejected {};

    Loaded loaded {};
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const ForcePower& row = kForcePowers[i];
        const auto fetched = Fetch(file, row.line);
        const auto level = fetched ? LevelOf(*fetched) : std::nullopt;
        if (!level || *level > row.highest)
            return Rejected { RowReason(row) };
        loaded.levels[i] = *level;
    }
    loaded.message = Fetch(file, kMessageLine);
    return loaded;
}

} // namespace CharFile
