// The file reader behind GetLines: reads a text file twice, a counting pass
// and a storing pass, and hands back the lines it was asked to keep. Both
// passes stream the file through one small buffer, so memory follows the
// kept lines, not the file. Private to linesel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace GetLines {

// Entries 0 to count - 1 are the file's lines in file order, without their
// terminators; entry count is empty unless the file grew by a line between
// the two passes. Only the kept entries hold text; the table is cheap to
// move and costly only where a line is copied out.
class LineTable {
public:
    struct Span {
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    // numbers ascending, each within 0..count; spans[k] is where the text of
    // line numbers[k] lies in text.
    LineTable(std::string text, std::vector<std::int16_t> numbers, std::vector<Span> spans,
        std::int16_t count)
        : m_text(std::move(text))
        , m_numbers(std::move(numbers))
        , m_spans(std::move(spans))
        , m_count(count)
    {
    }

    // The line count of the counting pass: the table's last index.
    std::int16_t count() const { return m_count; }

    // Entry index; SubscriptOutOfRange (error 9) below 0 or above count().
    // Asking for an entry in range that was not kept is a logic_error.
    std::string_view line(std::int16_t index) const;

private:
    std::string m_text;
    std::vector<std::int16_t> m_numbers;
    std::vector<Span> m_spans;
    std::int16_t m_count;
};

// Reads file twice, opening and closing it each time, and keeps the lines
// numbered in keep (any order, repeats and numbers outside the table
// allowed). Missing file 53 (76 when its folder is missing), unreadable 70,
// anything but a regular file 75 (a NotRegularFileError: folder, FIFO,
// socket, device, also through a link), with nothing read; empty file
// InputPastEnd (62); more than 32767 lines Overflow (6). When the file
// changed between the passes, lines that are gone leave their entries
// empty, one line more than counted takes the last entry and a second one
// fails with error 9; those failures come once the storing pass has read
// the whole file, so that a read error comes first, as it would for a
// reader that takes the file in one piece. betweenPasses runs after the
// first pass has closed the file, so that a test can change it there.
LineTable ReadLineTable(const std::filesystem::path& file, std::span<const std::int16_t> keep,
    const std::function<void()>& betweenPasses = {});

// The same, keeping every entry.
LineTable ReadLineTable(
    const std::filesystem::path& file, const std::function<void()>& betweenPasses = {});

} // namespace GetLines
