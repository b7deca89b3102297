// The file reader behind GetLines: reads a text file twice, a counting pass
// and a storing pass, and hands back its lines as positions into the text of
// the second pass. Private to linesel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace GetLines {

// Entries 0 to count - 1 are the file's lines in file order, without their
// terminators; entry count is empty unless the file grew by a line between
// the two passes. Positions point into text, so a table is cheap to move
// and costly only where a line is copied out.
class LineTable {
public:
    struct Span {
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    LineTable(std::string text, std::vector<Span> lines, std::int16_t count)
        : m_text(std::move(text))
        , m_lines(std::move(lines))
        , m_count(count)
    {
    }

    // The line count of the counting pass: the table's last index.
    std::int16_t count() const { return m_count; }

    // Entry index; SubscriptOutOfRange (error 9) below 0 or above count().
    std::string_view line(std::int16_t index) const;

private:
    std::string m_text;
    std::vector<Span> m_lines;
    std::int16_t m_count;
};

// Reads file twice, opening and closing it each time. Missing file 53 (76
// when its folder is missing), unreadable 70, a folder 75; empty file
// InputPastEnd (62); more than 32767 lines Overflow (6). When the file
// changed between the passes, lines that are gone leave their entries empty,
// one line more than counted takes the last entry and a second one fails
// with error 9. betweenPasses runs after the first pass has closed the file,
// so that a test can change it there.
LineTable ReadLineTable(
    const std::filesystem::path& file, const std::function<void()>& betweenPasses = {});

} // namespace GetLines
