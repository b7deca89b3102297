// One read of a character file: the lines a load or a save looks at (lines 0
// to 21), all as the file held them at one moment, so that a file another
// program is writing never yields a mix of two versions: they are read until
// two reads in a row agree. Texts are bytes in code page 1252.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "linesel/line_table.h"
#include "runtime/read_stop.h"

namespace CharFile {

// The longest line a snapshot keeps. A character file's lines are short;
// this keeps a file of one huge line from taking all memory.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

class Snapshot {
public:
    // Reads file whole, as GetLines reads it, and its lines 0 to 21 again,
    // until two reads in a row agree (GetLines::ReadSettledLineTable). A
    // read that fails keeps no line and its error; no failure is thrown.
    // A stop asked of *stop ends the read with ReadCancelled
    // (runtime/read_stop.h), which is thrown: there is no snapshot then.
    explicit Snapshot(const std::filesystem::path& file, const ReadStop* stop = nullptr);

    // 0 when the file was read, else the number of the error that stopped
    // the read: 53, 76, 70, 62 for an empty file, 6 for one of more than
    // 32767 lines or a line over kMaxLineBytes (then longLine), 75 for
    // anything but a regular file (then notRegularFile) and for a file that
    // kept changing (then keepsChanging), 7 when memory ran out.
    int error() const { return m_error; }
    bool notRegularFile() const { return m_notRegularFile; }
    bool keepsChanging() const { return m_keepsChanging; }
    // The line, from 0, that is longer than kMaxLineBytes.
    std::optional<int> longLine() const { return m_longLine; }

    // Line n (0 to 21) as GetLinesText gives it: its text followed by CR LF,
    // or empty text for an empty line and for the line after the last.
    // Nothing when the file ends before it or could not be read.
    std::optional<std::string> fetched(int n) const;

    // Line n (0 to 21) as the file holds it, without its line end (empty for
    // the line after the last); nothing as for fetched. It lives as long as
    // the snapshot.
    std::optional<std::string_view> line(int n) const;

    // Whether line 0 begins with "version 1", capitals or not.
    bool passesVersionCheck() const;

private:
    std::optional<GetLines::LineTable> m_table;
    int m_error = 0;
    bool m_notRegularFile = false;
    bool m_keepsChanging = false;
    std::optional<int> m_longLine;
};

} // namespace CharFile
