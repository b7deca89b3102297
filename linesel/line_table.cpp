#include "linesel/line_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "runtime/error.h"
#include "runtime/integer.h"
#include "runtime/system_error.h"

namespace GetLines {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Large enough that a character file takes one read and a big file few.
constexpr std::size_t blockSize = 64 * 1024;

File openForReading(const std::filesystem::path& file)
{
    errno = 0;
#ifdef _WIN32
    std::FILE* f = _wfopen(file.c_str(), L"rb");
    // Windows will not open a folder as a file and calls it access denied;
    // that is the access error that reading a folder gives elsewhere, not
    // a permission the user lacks.
    std::error_code ec;
    if (!f && errno == EACCES && std::filesystem::is_directory(file, ec))
        throw RuntimeError(Err::PathFileAccess);
#else
    std::FILE* f = std::fopen(file.c_str(), "rb");
#endif
    if (!f)
        throw SystemError(errno, file);
    return File(f);
}

// Fills data with up to size bytes; fewer only at the end of the file. A
// folder opens fine on Linux and fails here, with EISDIR (error 75).
std::size_t readBlock(std::FILE* f, char* data, std::size_t size, const std::filesystem::path& file)
{
    errno = 0;
    const std::size_t got = std::fread(data, 1, size, f);
    if (got < size && std::ferror(f))
        throw SystemError(errno, file);
    return got;
}

struct Counted {
    std::int16_t lines;
    std::size_t bytes;
};

// The counting pass: lines are LFs, plus one for a last line without its LF.
Counted countLines(const std::filesystem::path& file)
{
    const File f = openForReading(file);
    const auto block = std::make_unique_for_overwrite<char[]>(blockSize);
    std::size_t bytes = 0;
    std::int64_t ends = 0;
    bool open = false; // the text read so far ends inside a line
    for (;;) {
        const std::size_t got = readBlock(f.get(), block.get(), blockSize, file);
        if (got == 0)
            break;
        bytes += got;
        ends += std::count(block.get(), block.get() + got, '\n');
        open = block[got - 1] != '\n';
        // Fails as soon as the 32768th line is met; the rest needn't be read.
        CheckedInt16(ends + open);
        if (got < blockSize)
            break;
    }
    if (bytes == 0)
        throw RuntimeError(Err::InputPastEnd);
    return { CheckedInt16(ends + open), bytes };
}

// The storing pass reads the whole file into one text; expected is the size
// the counting pass saw, one byte more lets an unchanged file end in one read.
std::string readAll(const std::filesystem::path& file, std::size_t expected)
{
    const File f = openForReading(file);
    std::string text(expected + 1, '\0');
    std::size_t size = readBlock(f.get(), text.data(), text.size(), file);
    while (size == text.size()) {
        text.resize(2 * size);
        size += readBlock(f.get(), text.data() + size, text.size() - size, file);
    }
    text.resize(size);
    return text;
}

} // namespace

std::string_view LineTable::line(std::int16_t index) const
{
    if (index < 0 || index > m_count)
        throw RuntimeError(Err::SubscriptOutOfRange);
    const Span& span = m_lines[static_cast<std::size_t>(index)];
    return std::string_view(m_text).substr(span.offset, span.length);
}

LineTable ReadLineTable(
    const std::filesystem::path& file, const std::function<void()>& betweenPasses)
{
    const Counted counted = countLines(file);
    if (betweenPasses)
        betweenPasses();
    std::string text = readAll(file, counted.bytes);
    if (text.empty())
        throw RuntimeError(Err::InputPastEnd);

    std::vector<LineTable::Span> lines(static_cast<std::size_t>(counted.lines) + 1);
    const char* data = text.data();
    const std::size_t size = text.size();
    std::int16_t position = 0;
    for (std::size_t start = 0; start < size;) {
        const auto* lf = static_cast<const char*>(std::memchr(data + start, '\n', size - start));
        std::size_t end = lf ? static_cast<std::size_t>(lf - data) : size;
        const std::size_t next = lf ? end + 1 : size;
        if (lf && end > start && data[end - 1] == '\r')
            --end;

        if (position > counted.lines)
            throw RuntimeError(Err::SubscriptOutOfRange);
        lines[static_cast<std::size_t>(position)] = { start, end - start };
        // Below the counted lines the step can't overflow; beyond them the
        // file has grown, and the checked step decides.
        position = position < counted.lines ? static_cast<std::int16_t>(position + 1)
                                            : Increment16(position);
        start = next;
    }
    return LineTable(std::move(text), std::move(lines), counted.lines);
}

} // namespace GetLines
