/*
 * Reads the head, version line and rows once, in the constructor, and answers later questions from
 * that copy, so the answers agree whatever happens to the file meanwhile. A failed read becomes an
 * error number, with a flag or line number for causes the number alone does not tell apart; the
 * table then stays empty and the line queries return nothing.
 */
#include "charfile/snapshot.h"

#include <array>

#include "charfile/layout.h"
#include "linesel/get_lines.h"
#include "linesel/line_table.h"
#include "runtime/error.h"
#include "runtime/line_reader.h"
#include "runtime/regular_file.h"
#include "runtime/system_error.h"

namespace CharFile {

namespace {

// Lines 0 to 21: the head a save carries over, the version line and the
// fifteen rows, the last of which is also the line shown after a load.
constexpr auto kLines = [] {
    std::array<std::int16_t, kMessageLine + 1> lines {};
    for (std::size_t n = 0; n < lines.size(); ++n)
        lines[n] = static_cast<std::int16_t>(n);
    return lines;
}();

} // namespace

Snapshot::Snapshot(const std::filesystem::path& file, const ReadStop* stop)
{
    try {
        m_table = GetLines::ReadSettledLineTable(
            file, kLines, { .lineBytes = kMaxLineBytes, .stop = stop });
    } catch (const ReadCancelled&) {
        // Without this handler the last one would turn a stop into an error number.
        throw;
    } catch (const NotRegularFileError& e) {
        m_error = e.number();
        m_notRegularFile = true;
    } catch (const GetLines::FileKeepsChangingError& e) {
        m_error = e.number();
        m_keepsChanging = true;
    } catch (const LineTooLongError& e) {
        m_error = e.number();
        m_longLine = static_cast<int>(e.line());
    } catch (...) {
        m_error = CurrentErrorNumber();
    }
}

std::optional<std::string> Snapshot::fetched(int n) const
{
    // An n equal to the count passes, as the empty line after the last: with 3 lines, 3 gives
    // empty text and 4 gives nothing.
    if (!m_table || n > m_table->count())
        return std::nullopt;
    return GetLines::LineText(*m_table, static_cast<std::int16_t>(n));
}

std::optional<std::string_view> Snapshot::line(int n) const
{
    if (!m_table || n > m_table->count())
        return std::nullopt;
    return m_table->line(static_cast<std::int16_t>(n));
}

bool Snapshot::passesVersionCheck() const
{
    const std::optional<std::string_view> version = line(kVersionLine);
    return version && PassesVersionCheck(*version);
}

} // namespace CharFile
