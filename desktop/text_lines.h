// Lines of the small text files that the lookup of the game reads at start-up:
// a Wine prefix's registry and Steam's list of libraries. Any of them may be
// a FIFO, a device or a runaway file, so only a regular file is read, of at
// most kMaxFileSize bytes, each line at most kMaxLineSize; reading it then
// never blocks and never takes more memory than that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/regular_file.h"

class TextLines {
public:
    // Wine's system.reg is a few MB even in a well-used prefix.
    static constexpr std::uint64_t kMaxFileSize = std::uint64_t { 256 } << 20;
    static constexpr std::size_t kMaxLineSize = std::size_t { 1 } << 20;

    // A RuntimeError when path cannot be opened, is no regular file (a
    // NotRegularFileError) or is bigger than kMaxFileSize.
    explicit TextLines(const std::filesystem::path& path);

    // The next line without its LF (a CR before it stays); false at the end,
    // where a last line without its LF still comes. A RuntimeError when a
    // read fails or a line or the file goes over its bound.
    bool next(std::string& line);

private:
    RegularFile m_file;
    std::unique_ptr<char[]> m_block;
    std::size_t m_position = 0;
    std::size_t m_end = 0;
    std::uint64_t m_read = 0;
    bool m_atEnd = false;
};
