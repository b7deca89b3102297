#include "runtime/line_reader.h"

#include <algorithm>
#include <cstring>

#include "runtime/error.h"
#include "runtime/line_feeds.h"

namespace {

// How much a skip counts at a time, so that only the piece where its last
// line ends is walked line by line.
constexpr std::size_t kSkipPiece = 4 * 1024;

} // namespace

LineReader::LineReader(const std::filesystem::path& file, LineCaps caps)
    : m_file(file)
    , m_caps(caps)
    // One byte more than the file holds, so that a small file is read, and
    // its end met, in one call.
    , m_blockSize(static_cast<std::size_t>(std::min<std::uint64_t>(m_file.size() + 1, kBlockSize)))
    , m_block(std::make_unique_for_overwrite<char[]>(m_blockSize))
{
    if (m_file.size() > m_caps.fileBytes)
        throw RuntimeError(Err::Overflow);
}

void LineReader::restart()
{
    m_file.rewind();
    m_position = 0;
    m_end = 0;
    m_read = 0;
    m_atEnd = false;
    m_inLine = false;
    m_lines = 0;
}

std::optional<std::string_view> LineReader::allRead() const
{
    if (m_read != m_end)
        return std::nullopt;
    return std::string_view(m_block.get(), m_end);
}

bool LineReader::fill()
{
    if (m_atEnd)
        return false;
    // A block takes well under a millisecond, so a stop is met at once.
    if (m_caps.stop)
        m_caps.stop->beforeBlock();
    m_position = 0;
    m_end = m_file.read(m_block.get(), m_blockSize);
    m_atEnd = m_end < m_blockSize;
    // The file may have grown since it was opened.
    m_read += m_end;
    if (m_read > m_caps.fileBytes)
        throw RuntimeError(Err::Overflow);
    return m_end > 0;
}

void LineReader::countLines(std::int64_t n)
{
    m_lines += n;
    if (m_lines > m_caps.lines)
        throw RuntimeError(Err::Overflow);
}

bool LineReader::next(std::string& text)
{
    text.clear();
    return appendNext(text);
}

bool LineReader::appendAcrossBlocks(std::string& text)
{
    const std::size_t before = text.size();
    for (;;) {
        const std::size_t length = text.size() - before;
        if (m_position == m_end && !fill()) {
            if (!m_inLine)
                return false;
            m_inLine = false;
            if (length > m_caps.lineBytes)
                throw LineTooLongError(m_lines);
            countLines(1);
            return true;
        }
        const char* const start = m_block.get() + m_position;
        const std::size_t left = m_end - m_position;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', left));
        const std::size_t taken = lf ? static_cast<std::size_t>(lf - start) : left;
        // Room for a CR that turns out to belong to the line end.
        if (length + taken > m_caps.lineBytes && length + taken - 1 > m_caps.lineBytes)
            throw LineTooLongError(m_lines);
        text.append(start, taken);
        m_position += taken;
        m_inLine = m_inLine || taken > 0;
        if (lf) {
            ++m_position;
            m_inLine = false;
            if (text.size() > before && text.back() == '\r')
                text.pop_back();
            if (text.size() - before > m_caps.lineBytes)
                throw LineTooLongError(m_lines);
            countLines(1);
            return true;
        }
    }
}

std::int64_t LineReader::skip(std::int64_t count)
{
    std::int64_t done = 0;
    while (done < count) {
        if (m_position == m_end && !fill()) {
            if (m_inLine) {
                m_inLine = false;
                countLines(1);
                ++done;
            }
            break;
        }
        const char* const start = m_block.get() + m_position;
        const std::size_t piece = std::min(m_end - m_position, kSkipPiece);
        const auto ends = static_cast<std::int64_t>(CountLineFeeds(start, piece));
        if (ends < count - done) {
            countLines(ends);
            done += ends;
            m_position += piece;
            m_inLine = start[piece - 1] != '\n';
            continue;
        }
        // The piece holds the last line end wanted.
        const char* p = start;
        for (; done < count; ++done) {
            p = static_cast<const char*>(
                    std::memchr(p, '\n', piece - static_cast<std::size_t>(p - start)))
                + 1;
            countLines(1);
        }
        m_position += static_cast<std::size_t>(p - start);
        m_inLine = false;
    }
    return done;
}
