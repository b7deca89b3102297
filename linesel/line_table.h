// The file reader behind GetLines: the line table of a text file, with only
// the lines a caller asked for kept. GetLinesText reads the file twice, a
// counting pass and a storing pass; a caller that picks several lines of one
// moment reads them until two reads in a row agree (ReadSettledLineTable). A
// file holds at most 32767 lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/line_reader.h"

namespace GetLines {

// Entries 0 to count - 1 are the file's lines in file order, without their
// line ends; entry count is empty unless the file grew by a line between the
// two passes. Only the kept entries hold text.
class LineTable {
public:
    // numbers ascending, each within 0..count; text holds the kept lines one
    // after another, line numbers[k] ending at ends[k]. A number without an
    // end is an empty line.
    LineTable(std::vector<std::int16_t> numbers, std::string text, std::vector<std::size_t> ends,
        std::int16_t count)
        : m_numbers(std::move(numbers))
        , m_text(std::move(text))
        , m_ends(std::move(ends))
        , m_count(count)
    {
    }

    // The same for lines 0 to first - 1 kept, each within 0..count, which
    // need no numbers: line k ends at ends[k].
    LineTable(
        std::int16_t first, std::string text, std::vector<std::size_t> ends, std::int16_t count)
        : m_first(first)
        , m_text(std::move(text))
        , m_ends(std::move(ends))
        , m_count(count)
    {
    }

    // The line count of the file: the table's last index.
    std::int16_t count() const { return m_count; }

    // Entry index; SubscriptOutOfRange (error 9) below 0 or above count().
    // Asking for an entry in range that was not kept is a logic_error.
    // (Inline where all lines up to index are kept, as a load keeps them:
    // its number is its place.)
    std::string_view line(std::int16_t index) const
    {
        const auto k = static_cast<std::size_t>(index);
        if (index >= 0 && index <= m_count
            && (index < m_first || (k < m_numbers.size() && m_numbers[k] == index)))
            return entry(k);
        return lineSought(index);
    }

private:
    std::string_view lineSought(std::int16_t index) const;
    std::string_view entry(std::size_t k) const
    {
        if (k >= m_ends.size())
            return {};
        const std::size_t start = k == 0 ? 0 : m_ends[k - 1];
        return std::string_view(m_text).substr(start, m_ends[k] - start);
    }

    std::int16_t m_first = 0;
    std::vector<std::int16_t> m_numbers;
    // One buffer for all the kept lines, so that a table is a few blocks of
    // memory however many lines it keeps.
    std::string m_text;
    std::vector<std::size_t> m_ends;
    std::int16_t m_count;
};

// Reads file twice, opening and closing it each time, and keeps the lines
// numbered in keep (any order, repeats and numbers outside the table
// allowed). Missing file 53 (76 when its folder is missing), unreadable 70,
// anything but a regular file 75 (a NotRegularFileError: folder, FIFO,
// socket, device, also through a link), with nothing read; empty file
// InputPastEnd (62); more than 32767 lines Overflow (6). When the file
// changed between the passes, lines that are gone leave their entries
// empty, one line more than counted takes the last entry (Overflow when
// that is the 32768th line) and a second one fails with error 9; those
// failures come once the storing pass has read the whole file, so that a
// read error comes first. betweenPasses runs after the first pass has closed
// the file, so that a test can change it there.
LineTable ReadLineTable(const std::filesystem::path& file, std::span<const std::int16_t> keep,
    const std::function<void()>& betweenPasses = {});

// The same, keeping every entry.
LineTable ReadLineTable(
    const std::filesystem::path& file, const std::function<void()>& betweenPasses = {});

// A file that another program kept changing while it was read, so that no
// two reads in a row found the same lines.
class FileKeepsChangingError : public RuntimeError {
public:
    FileKeepsChangingError()
        : RuntimeError(Err::PathFileAccess)
    {
    }
};

// How many times ReadSettledLineTable reads a file that keeps changing
// before it gives up.
inline constexpr int kMostReads = 16;

// The table of file as one moment holds it, keeping the lines in keep: the
// file is read whole, then again through the one descriptor (whole, where
// it fits in one block, else up to its last kept line), until two reads in
// a row agree (byte for byte, or on the kept lines and on what ends a read
// early: the file empty, a line too long), at most kMostReads times, else
// FileKeepsChangingError. The count is the whole read's. The
// failures of the counting pass above, within caps (runtime/line_reader.h):
// a kept line over caps.lineBytes is a LineTooLongError, and a stop asked
// of *caps.stop ends the read with ReadCancelled. A file holds at most 32767
// lines whatever caps.lines says.
LineTable ReadSettledLineTable(
    const std::filesystem::path& file, std::span<const std::int16_t> keep, LineCaps caps = {});

} // namespace GetLines
