// Loading a character file: the checks that "Open MPC File" makes before any
// slider moves. The whole file is checked first (the version line, then all
// fifteen rows) and only a file that passes in full is accepted, so a
// rejected file changes nothing in the window. Every line is fetched through
// GetLines::GetLinesText, each by its own call, so the file is read afresh.
//
// Texts stay bytes in code page 1252, as the file holds them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "charfile/layout.h"

namespace CharFile {

// A file accepted in full.
struct Loaded {
    Levels levels; // each within its row's range
    // The fetched text of line 21 exactly (CR LF included), shown after the
    // load; nothing when that last fetch failed.
    std::optional<std::string> message;
};

// A file that must not load. reason says why in a sentence, e.g. "Force Jump
// (line 9) holds no level from 0 to 4."; empty when line 0 fails the version
// check. For a file that cannot be read at all, the reason follows the file's
// name ("is not a regular file.", "cannot be read: Permission denied.") and
// namesFile is set.
struct Rejected {
    std::string reason;
    bool namesFile = false;
};

using LoadOutcome = std::variant<Loaded, Rejected>;

// Reads the version line and all fifteen rows of file. A row whose fetch
// fails, whose line is empty, whose level's character is no digit or whose
// level is above the row's highest rejects with that row's reason. Never
// throws a RuntimeError.
LoadOutcome LoadLevels(const std::filesystem::path& file);

} // namespace CharFile
