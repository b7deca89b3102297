// Loading a character file: the checks that "Open MPC File" makes before any
// slider moves, and that a save makes before it writes. The file is read as
// one moment holds it (charfile/snapshot.h), and the whole of it is checked
// (the version line, then all fifteen rows) before anything is handed back:
// only a file that passes in full is accepted, so a rejected file changes
// nothing in the window. What comes back is data; the window words it.
//
// Texts stay bytes in code page 1252, as the file holds them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>

#include "charfile/layout.h"
#include "runtime/read_stop.h"

namespace CharFile {

// A file accepted in full.
struct Loaded {
    Levels levels; // each within its row's range
    // Line 21 as GetLinesText gives it (CR LF included), shown after the load.
    std::string message;
};

// Why a file must not load.
enum class Rejection {
    NotVersion1, // line 0 fails the version check
    NotRegularFile, // a folder, FIFO, socket or device
    Empty,
    Unreadable, // with the error that stopped the read
    LineTooLong, // a line that a load looks at is over kMaxLineBytes
    RowHoldsNoLevel, // the row's line is missing or holds no level in its range
    KeepsChanging, // no two reads in a row found the same lines
};

struct Rejected {
    Rejection why = Rejection::NotVersion1;
    int error = 0; // Unreadable: the error's number
    std::size_t row = 0; // RowHoldsNoLevel: the row, 1 to 15
    int line = 0; // LineTooLong: the line, from 0

    bool operator==(const Rejected&) const = default;
};

using LoadOutcome = std::variant<Loaded, Rejected>;

class Snapshot;

// The checks below, of a file already read.
LoadOutcome CheckLevels(const Snapshot& snapshot);

// Reads file as one moment holds it and checks its version line and all
// fifteen rows. A row whose line is missing or empty, whose level's
// character is no digit or whose level is above the row's highest rejects
// the file. Throws nothing but ReadCancelled: any failure, memory running
// out too, is a rejection. A stop asked of *stop, from another thread, ends
// the read within a block with ReadCancelled (runtime/read_stop.h), and
// nothing comes back.
LoadOutcome LoadLevels(const std::filesystem::path& file, const ReadStop* stop = nullptr);

} // namespace CharFile
