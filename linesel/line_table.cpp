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
    std::vector<std::int16_t> kept;
    std::copy_if(keep.begin(), keep.end(), std::back_inserter(kept),
        [&](std::int16_t n) { return n >= 0 && n <= count; });
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

struct Pass {
    std::vector<std::string> lines; // one for each kept number the file has
    std::int64_t count = 0; // the lines the pass met
};

// One read of the whole file, copying out the lines numbered in kept
// (ascending); a kept number beyond the file gets no line.
Pass ReadPass(
    const std::filesystem::path& file, const std::vector<std::int16_t>& kept, LineCaps caps)
{
    LineReader reader(file, caps);
    Pass pass;
    std::string text;
    for (const std::int16_t n : kept) {
        if (reader.skip(n - reader.lines()) < n - reader.lines() || !reader.next(text))
            break;
        pass.lines.push_back(text);
    }
    reader.skip(std::numeric_limits<std::int64_t>::max());
    if (reader.bytes() == 0)
        throw RuntimeError(Err::InputPastEnd);
    pass.count = reader.lines();
    return pass;
}

} // namespace

std::string_view LineTable::line(std::int16_t index) const
{
    if (index < 0 || index > m_count)
        throw RuntimeError(Err::SubscriptOutOfRange);
    const auto it = std::lower_bound(m_numbers.begin(), m_numbers.end(), index);
    if (it == m_numbers.end() || *it != index)
        throw std::logic_error("GetLines: line " + std::to_string(index) + " was not kept");
    const auto k = static_cast<std::size_t>(it - m_numbers.begin());
    return k < m_lines.size() ? std::string_view(m_lines[k]) : std::string_view();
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
    return LineTable(std::move(kept), std::move(stored.lines), static_cast<std::int16_t>(count));
}

LineTable ReadLineTable(
    const std::filesystem::path& file, const std::function<void()>& betweenPasses)
{
    // Every entry, the empty one after the last line too.
    std::vector<std::int16_t> all(static_cast<std::size_t>(kMaxLines) + 1);
    std::iota(all.begin(), all.end(), std::int16_t { 0 });
    return ReadLineTable(file, all, betweenPasses);
}

LineTable ReadLineTableOnce(
    const std::filesystem::path& file, std::span<const std::int16_t> keep, LineCaps caps)
{
    std::vector<std::int16_t> kept = Kept(keep, kMaxLines);
    caps.lines = std::min(caps.lines, kMaxLines);
    Pass pass = ReadPass(file, kept, caps);
    // Only what the file has, and the empty entry after its last line.
    kept.erase(std::upper_bound(kept.begin(), kept.end(), pass.count), kept.end());
    pass.lines.resize(std::min(pass.lines.size(), kept.size()));
    return LineTable(std::move(kept), std::move(pass.lines), static_cast<std::int16_t>(pass.count));
}

} // namespace GetLines
