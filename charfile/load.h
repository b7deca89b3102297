// Loading a character file: the checks that "Open MPC File" makes before any
// slider moves. The whole file is checked first (the version line, then all
// fifteen rows) and only a file that passes in full is handed back, so a
// rejected file changes nothing in the window. Every line is fetched through
// GetLines::GetLinesText, each by its own call, so the file is read afresh.
//
// Texts stay bytes in code page 1252, as the file holds them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "charfile/layout.h"

namespace CharFile {

// The invalid-file message box: style 16 (stop icon) and this title.
inline constexpr std::string_view kInvalidFilePrompt = "Invalid MPC File. Please open another.";
inline constexpr std::string_view kInvalidFileTitle = "INVALID FILE DETECTED!";
inline constexpr int kInvalidFileStyle = 16;

struct LoadResult {
    bool accepted = false;
    // Accepted: the fifteen levels, each within its row's range.
    Levels levels {};
    // Accepted: the fetched text of line 21 exactly (CR LF included), for the
    // message shown after the load; nothing when that last fetch failed,
    // and then no message is shown.
    std::optional<std::string> message;
    // Rejected for a row: the invalid-file message's second line, e.g.
    // "Force Jump (line 9) holds no level from 0 to 4.". Empty when the file
    // could not be read or failed the version check.
    std::string reason;
};

// Reads the version line and all fifteen rows of file. A failed fetch of
// line 0, or a failed version check, rejects with no reason; a row whose
// fetch fails, whose line is empty, whose level's character is no digit or
// whose level is above the row's highest rejects with that row's reason.
// Never throws a RuntimeError.
LoadResult LoadLevels(const std::filesystem::path& file);

// The second line of the invalid-file message for a row that holds no level.
std::string RowReason(const ForcePower& row);

// The invalid-file message's prompt: the fixed text, and after a CR the
// reason when there is one.
std::string InvalidFilePromptText(std::string_view reason);

} // namespace CharFile
