// Reading a text file line by line, in one pass through one buffer, within
// caps on the file's size, a line's length and the number of lines. The file
// must be a regular file (see RegularFile): a FIFO or a device is refused
// before anything is read. Memory follows the buffer and the lines copied
// out, never the file.
//
// A line ends at LF; a CR right before that LF belongs to the line end, any
// other CR to the line's text. The last line may end at the end of the file
// without a LF; a file that ends with a LF has no empty line after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/error.h"
#include "runtime/read_stop.h"
#include "runtime/regular_file.h"

// Going over a cap is Overflow (error 6), met as soon as the byte, the line
// or the line end that goes over it is read.
struct LineCaps {
    std::uint64_t fileBytes = std::numeric_limits<std::uint64_t>::max();
    // For the lines LineReader::next copies out.
    std::size_t lineBytes = std::numeric_limits<std::size_t>::max();
    std::int64_t lines = std::numeric_limits<std::int64_t>::max();
    // Asked before each block: stopped from another thread, it ends the read
    // there with ReadCancelled.
    const ReadStop* stop = nullptr;
};

// A line longer than LineCaps::lineBytes: Overflow (error 6) like any cap,
// and a type of its own so that a message can name the line.
class LineTooLongError : public RuntimeError {
public:
    explicit LineTooLongError(std::int64_t line)
        : RuntimeError(Err::Overflow)
        , m_line(line)
    {
    }
    // 0-based.
    std::int64_t line() const { return m_line; }

private:
    std::int64_t m_line;
};

class LineReader {
public:
    // Large enough that a small file takes one read and a big one few calls,
    // small enough to stay in the processor's cache between the copy and the
    // scan.
    static constexpr std::size_t kBlockSize = 64 * 1024;

    // Opens file: the RuntimeErrors of RegularFile, or Overflow when its size
    // is over caps.fileBytes.
    explicit LineReader(const std::filesystem::path& file, LineCaps caps = {});

    // The next line's text, without its line end; false at the end of the
    // file. A line over caps.lineBytes is a LineTooLongError, met before more
    // than a block beyond the cap is kept. A failed read is the SystemError
    // of its errno; a stopped one, before the next block is read,
    // ReadCancelled.
    bool next(std::string& text);

    // The same, appending the line's text to text instead. A whole line
    // that the buffer holds, the common case, is taken here, inline.
    bool appendNext(std::string& text)
    {
        if (!m_inLine && m_position < m_end) {
            const char* const start = m_block.get() + m_position;
            if (const auto* lf
                = static_cast<const char*>(std::memchr(start, '\n', m_end - m_position))) {
                auto taken = static_cast<std::size_t>(lf - start);
                const std::size_t next = m_position + taken + 1;
                if (taken > 0 && start[taken - 1] == '\r')
                    --taken;
                if (taken <= m_caps.lineBytes && m_lines < m_caps.lines) {
                    text.append(start, taken);
                    m_position = next;
                    ++m_lines;
                    return true;
                }
            }
        }
        return appendAcrossBlocks(text);
    }

    // Passes over the next count lines without copying them, fast; how many
    // there were, fewer only at the end of the file.
    std::int64_t skip(std::int64_t count);

    // The lines read or passed over so far.
    std::int64_t lines() const { return m_lines; }

    // The bytes read so far; 0 at the end means the file was empty.
    std::uint64_t bytes() const { return m_read; }

    // The file's size when it was opened.
    std::uint64_t size() const { return m_file.size(); }

    // Reads the file again from its start, as if it were opened anew.
    void restart();

    // All the bytes read since the file was opened or restarted, while they
    // fit in the reader's one buffer (a file smaller than a block); else
    // nothing. They last until the next read.
    std::optional<std::string_view> allRead() const;

private:
    // appendNext for any line: one that begins in a block not yet read, goes
    // on into the next or over a cap.
    bool appendAcrossBlocks(std::string& text);
    // Reads the next block; false at the end of the file.
    bool fill();
    void countLines(std::int64_t n);

    RegularFile m_file;
    LineCaps m_caps;
    std::size_t m_blockSize;
    std::unique_ptr<char[]> m_block;
    std::size_t m_position = 0;
    std::size_t m_end = 0;
    std::uint64_t m_read = 0;
    bool m_atEnd = false;
    bool m_inLine = false; // a byte of a line not yet counted has been read
    std::int64_t m_lines = 0;
};
