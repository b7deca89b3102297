#include "linesel/line_table.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "runtime/error.h"
#include "runtime/line_reader.h"

namespace GetLines {
namespace {

// A file holds at most 32767 lines.
constexpr std::int64_t kMaxLines = std::numeric_limits<std::int16_t>::max();

// The numbers of keep within 0..count, ascending, each once.
std::vector<std::int16_t> Kept(std::span<const std::int16_t> keep, std::int64_t count)
{
    std::vector<std::int16_t> kept(keep.begin(), keep.end());
    std::erase_if(kept, [&](std::int16_t n) { return n < 0 || n > count; });
    if (!std::is_sorted(kept.begin(), kept.end()))
        std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

struct Pass {
    // The lines copied out one after another, and where each ends: one for
    // each kept number the file has.
    std::string text;
    std::vector<std::size_t> ends;
    std::int64_t count = 0; // the lines the pass met
};

// Copies out the lines numbered in kept (ascending) that the file has, from
// where reader stands, at its start.
void ReadKept(LineReader& reader, std::span<const std::int16_t> kept, Pass& pass)
{
    if (!kept.empty()) {
        // Room for the lines of a small file at once; a big one's grow as met.
        pass.text.reserve(
            static_cast<std::size_t>(std::min<std::uint64_t>(reader.size(), 64 * 1024)));
        pass.ends.reserve(kept.size());
    }
    for (const std::int16_t n : kept) {
        const std::int64_t before = n - reader.lines();
        if ((before > 0 && reader.skip(before) < before) || !reader.appendNext(pass.text))
            break;
        pass.ends.push_back(pass.text.size());
    }
}

// One read of the whole file, copying out the lines numbered in kept
// (ascending); a kept number beyond the file gets no line.
Pass ReadPass(
    const std::filesystem::path& file, const std::vector<std::int16_t>& kept, LineCaps caps)
{
    LineReader reader(file, caps);
    Pass pass;
    ReadKept(reader, kept, pass);
    reader.skip(std::numeric_limits<std::int64_t>::max());
    if (reader.bytes() == 0)
        throw RuntimeError(Err::InputPastEnd);
    pass.count = reader.lines();
    return pass;
}

// What one read of a settled table found: the kept lines, or what ended the
// read early, which the next read must find too.
struct Found {
    Pass pass;
    int error = 0; // InputPastEnd, Overflow, or a LineTooLongError's
    std::int64_t longLine = -1;
};

// A read of the whole file from its start. A failure of the file's reading
// itself is thrown.
Found ReadWhole(LineReader& reader, std::span<const std::int16_t> kept)
{
    Found found;
    try {
        ReadKept(reader, kept, found.pass);
        reader.skip(std::numeric_limits<std::int64_t>::max());
    } catch (const LineTooLongError& e) {
        found.error = e.number();
        found.longLine = e.line();
        return found;
    } catch (const RuntimeError& e) {
        if (e.number() != Err::Overflow)
            throw;
        found.error = e.number();
    }
    if (reader.bytes() == 0)
        found.error = Err::InputPastEnd;
    found.pass.count = reader.lines();
    return found;
}

// Whether a second read from the file's start, up to its last kept line,
// finds what first found there: the same kept lines, each compared as it is
// read, and the same end of the read where it ended early.
bool ReadsTheSame(LineReader& reader, std::span<const std::int16_t> kept, const Found& first)
{
    reader.restart();
    std::string line;
    try {
        std::size_t k = 0;
        for (const std::int16_t n : kept) {
            const std::int64_t before = n - reader.lines();
            if ((before > 0 && reader.skip(before) < before) || !reader.next(line))
                break;
            if (k == first.pass.ends.size())
                return false;
            const std::size_t start = k == 0 ? 0 : first.pass.ends[k - 1];
            if (std::string_view(first.pass.text).substr(start, first.pass.ends[k] - start) != line)
                return false;
            ++k;
        }
        if (k != first.pass.ends.size())
            return false;
    } catch (const LineTooLongError& e) {
        return e.line() == first.longLine;
    }
    return first.longLine < 0 && (reader.bytes() == 0) == (first.error == Err::InputPastEnd);
}

// The table of what a pass kept: the kept lines that the file has, and the
// empty entry after its last line.
LineTable Table(std::vector<std::int16_t> kept, Pass pass)
{
    kept.erase(std::upper_bound(kept.begin(), kept.end(), pass.count), kept.end());
    pass.ends.resize(std::min(pass.ends.size(), kept.size()));
    return LineTable(std::move(kept), std::move(pass.text), std::move(pass.ends),
        static_cast<std::int16_t>(pass.count));
}

} // namespace

std::string_view LineTable::lineSought(std::int16_t index) const
{
    if (index < 0 || index > m_count)
        throw RuntimeError(Err::SubscriptOutOfRange);
    const auto it = std::lower_bound(m_numbers.begin(), m_numbers.end(), index);
    if (it == m_numbers.end() || *it != index)
        throw std::logic_error("GetLines: line " + std::to_string(index) + " was not kept");
    return entry(static_cast<std::size_t>(it - m_numbers.begin()));
}

LineTable ReadLineTable(const std::filesystem::path& file, std::span<const std::int16_t> keep,
    const std::function<void()>& betweenPasses)
{
    const std::int64_t count = ReadPass(file, {}, { .lines = kMaxLines }).count;
    if (betweenPasses)
        betweenPasses();
    std::vector<std::int16_t> kept = Kept(keep, count);
    Pass stored = ReadPass(file, kept, {});
    // The table keeps the first pass's size. One line more takes its last
    // entry, unless that line is one more than a file may hold; a second
    // one is out of the table.
    if (stored.count > count && count == kMaxLines)
        throw RuntimeError(Err::Overflow);
    if (stored.count > count + 1)
        throw RuntimeError(Err::SubscriptOutOfRange);
    return LineTable(std::move(kept), std::move(stored.text), std::move(stored.ends),
        static_cast<std::int16_t>(count));
}

LineTable ReadLineTable(
    const std::filesystem::path& file, const std::function<void()>& betweenPasses)
{
    // Every entry, the empty one after the last line too.
    std::vector<std::int16_t> all(static_cast<std::size_t>(kMaxLines) + 1);
    std::iota(all.begin(), all.end(), std::int16_t { 0 });
    return ReadLineTable(file, all, betweenPasses);
}

LineTable ReadSettledLineTable(
    const std::filesystem::path& file, std::span<const std::int16_t> keep, LineCaps caps)
{
    // Lines 0 to n - 1, as a load keeps them, need no list of their numbers.
    std::int16_t leading = 0;
    while (static_cast<std::size_t>(leading) < keep.size() && keep[leading] == leading
        && leading < kMaxLines)
        ++leading;
    std::vector<std::int16_t> listed;
    if (static_cast<std::size_t>(leading) < keep.size())
        listed = Kept(keep, kMaxLines);
    const std::span<const std::int16_t> kept
        = listed.empty() ? keep.first(static_cast<std::size_t>(leading)) : std::span(listed);
    caps.lines = std::min(caps.lines, kMaxLines);
    LineReader reader(file, caps);
    for (int read = 0; read + 1 < kMostReads; read += 2) {
        if (read > 0)
            reader.restart();
        Found whole = ReadWhole(reader, kept);
        // A file of one block is compared whole, byte for byte; a longer one
        // by its kept lines.
        if (const std::optional<std::string_view> bytes = reader.allRead()) {
            const std::string before(*bytes);
            reader.restart();
            try {
                reader.skip(std::numeric_limits<std::int64_t>::max());
            } catch (const RuntimeError& e) {
                // Too many lines, or too many bytes: the bytes tell.
                if (e.number() != Err::Overflow)
                    throw;
            }
            if (reader.allRead() != before)
                continue;
        } else if (!ReadsTheSame(reader, kept, whole)) {
            continue;
        }
        if (whole.longLine >= 0)
            throw LineTooLongError(whole.longLine);
        if (whole.error != 0)
            throw RuntimeError(whole.error);
        if (listed.empty()) {
            const auto count = static_cast<std::int16_t>(whole.pass.count);
            return LineTable(std::min<std::int16_t>(leading, count + 1), std::move(whole.pass.text),
                std::move(whole.pass.ends), count);
        }
        return Table(std::move(listed), std::move(whole.pass));
    }
    throw FileKeepsChangingError();
}

} // namespace GetLines
