/*
 * Splits a file into lines while holding one 64 KiB block of it. The constructor turns away a file
 * that is already too big. Each call of next() goes on at m_position and refills the block when it
 * is used up, so a long line is joined from several blocks.
 */
#include "desktop/text_lines.h"

#include <cstring>

#include "runtime/error.h"

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

} // namespace

TextLines::TextLines(const std::filesystem::path& path)
    : m_file(path)
    , m_block(std::make_unique_for_overwrite<char[]>(kBlockSize))
{
    if (m_file.size() > kMaxFileSize)
        throw RuntimeError(Err::PathFileAccess);
}

bool TextLines::next(std::string& line)
{
    line.clear();
    bool any = false; // a byte of this line, or its LF, has been met
    for (;;) {
        if (m_position == m_end) {
            if (m_atEnd)
                return any;
            m_end = m_file.read(m_block.get(), kBlockSize);
            m_position = 0;
            // A block that is not full is taken as the end. A file of exactly 65536 bytes needs a
            // second read, which gives 0.
            m_atEnd = m_end < kBlockSize;
            // The file may have grown since it was opened.
            m_read += m_end;
            if (m_read > kMaxFileSize)
                throw RuntimeError(Err::PathFileAccess);
            if (m_end == 0)
                return any;
        }
        const char* const start = m_block.get() + m_position;
        const std::size_t left = m_end - m_position;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', left));
        const std::size_t taken = lf ? static_cast<std::size_t>(lf - start) : left;
        if (line.size() + taken > kMaxLineSize)
            throw RuntimeError(Err::PathFileAccess);
        line.append(start, taken);
        any = true;
        m_position += taken;
        if (lf) {
            ++m_position;
            return true;
        }
    }
}
