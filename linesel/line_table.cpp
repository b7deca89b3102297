#include "linesel/line_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>

#include "linesel/line_feeds.h"
#include "runtime/error.h"
#include "runtime/integer.h"
#include "runtime/regular_file.h"

namespace GetLines {
namespace {

// Large enough that a character file takes one read and a big file few
// calls, small enough to stay in the processor's cache between the copy
// and the scan.
constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kSkipPiece = 4 * 1024;

// The counting pass: lines are LFs, plus one for a last line without its LF.
std::int16_t CountLines(const std::filesystem::path& file, char* block)
{
    RegularFile f(file);
    std::uint64_t bytes = 0;
    std::int64_t ends = 0;
    bool open = false; // the text read so far ends inside a line
    for (;;) {
        const std::size_t got = f.read(block, kBlockSize);
        if (got == 0)
            break;
        bytes += got;
        ends += static_cast<std::int64_t>(CountLineFeeds(block, got));
        open = block[got - 1] != '\n';
        // Fails as soon as the 32768th line is met; the rest needn't be read.
        CheckedInt16(ends + open);
        if (got < kBlockSize)
            break;
    }
    if (bytes == 0)
        throw RuntimeError(Err::InputPastEnd);
    return CheckedInt16(ends + open);
}

// The storing pass: reads the whole file again, counting its lines, and
// copies out only the lines numbered in kept (ascending, within 0..count).
LineTable StoreLines(const std::filesystem::path& file, char* block, std::int16_t count,
    std::vector<std::int16_t> kept)
{
    RegularFile f(file);
    std::string text;
    std::vector<LineTable::Span> spans(kept.size());
    std::size_t next = 0; // kept[next] is the next line to keep
    std::int64_t line = 0; // the line the next byte belongs to: the LFs so far
    std::uint64_t bytes = 0;
    char last = '\n';
    for (;;) {
        const std::size_t got = f.read(block, kBlockSize);
        if (got == 0)
            break;
        bytes += got;
        last = block[got - 1];
        const char* p = block;
        const char* const end = block + got;
        while (p < end) {
            const auto left = static_cast<std::size_t>(end - p);
            if (next == kept.size()) {
                line += static_cast<std::int64_t>(CountLineFeeds(p, left));
                break;
            }
            if (line < kept[next]) {
                // Counted a piece at a time, so that only the piece where the
                // kept line starts is walked line by line.
                const std::size_t piece = std::min(left, kSkipPiece);
                const auto ends = static_cast<std::int64_t>(CountLineFeeds(p, piece));
                if (line + ends < kept[next]) {
                    line += ends;
                    p += piece;
                    continue;
                }
                // The piece holds enough LFs.
                for (; line < kept[next]; ++line) {
                    p = static_cast<const char*>(
                            std::memchr(p, '\n', static_cast<std::size_t>(end - p)))
                        + 1;
                }
                continue;
            }
            LineTable::Span& span = spans[next];
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', left));
            const char* const stop = lf ? lf : end;
            if (span.length == 0)
                span.offset = text.size();
            text.append(p, stop);
            span.length += static_cast<std::size_t>(stop - p);
            if (!lf)
                break;
            // A CR right before the LF belongs to the line end.
            if (span.length > 0 && text.back() == '\r') {
                text.pop_back();
                --span.length;
            }
            ++line;
            ++next;
            p = lf + 1;
        }
        // A short read has met the end of the file.
        if (got < kBlockSize)
            break;
    }
    if (bytes == 0)
        throw RuntimeError(Err::InputPastEnd);

    // The last index this pass met; beyond count the file has grown. A
    // 16-bit line counter steps past the extra line and overflows when that
    // line is the 32768th; else a second extra line is out of range.
    const std::int64_t lastIndex = line - (last == '\n' ? 1 : 0);
    if (lastIndex >= count)
        static_cast<void>(Increment16(count));
    if (lastIndex > count)
        throw RuntimeError(Err::SubscriptOutOfRange);
    return LineTable(std::move(text), std::move(kept), std::move(spans), count);
}

LineTable ReadTable(const std::filesystem::path& file, const std::function<void()>& betweenPasses,
    const std::function<std::vector<std::int16_t>(std::int16_t count)>& keep)
{
    const auto block = std::make_unique_for_overwrite<char[]>(kBlockSize);
    const std::int16_t count = CountLines(file, block.get());
    if (betweenPasses)
        betweenPasses();
    return StoreLines(file, block.get(), count, keep(count));
}

} // namespace

std::string_view LineTable::line(std::int16_t index) const
{
    if (index < 0 || index > m_count)
        throw RuntimeError(Err::SubscriptOutOfRange);
    const auto it = std::lower_bound(m_numbers.begin(), m_numbers.end(), index);
    if (it == m_numbers.end() || *it != index)
        throw std::logic_error("GetLines: line " + std::to_string(index) + " was not kept");
    const Span& span = m_spans[static_cast<std::size_t>(it - m_numbers.begin())];
    return std::string_view(m_text).substr(span.offset, span.length);
}

LineTable ReadLineTable(const std::filesystem::path& file, std::span<const std::int16_t> keep,
    const std::function<void()>& betweenPasses)
{
    return ReadTable(file, betweenPasses, [&](std::int16_t count) {
        std::vector<std::int16_t> kept;
        std::copy_if(keep.begin(), keep.end(), std::back_inserter(kept),
            [&](std::int16_t n) { return n >= 0 && n <= count; });
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        return kept;
    });
}

LineTable ReadLineTable(
    const std::filesystem::path& file, const std::function<void()>& betweenPasses)
{
    return ReadTable(file, betweenPasses, [](std::int16_t count) {
        std::vector<std::int16_t> kept(static_cast<std::size_t>(count) + 1);
        std::iota(kept.begin(), kept.end(), std::int16_t { 0 });
        return kept;
    });
}

} // namespace GetLines
