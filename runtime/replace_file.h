// Replacing a file's contents without ever damaging it. Normally a whole new
// file is written beside the old one, flushed, and put in the old one's place
// in one step, so that the name holds the old contents or the new ones at
// every moment. The new file keeps what makes the old one the same file: its
// permission bits and, on POSIX systems, its owner and group (where this
// process may set them) and extended attributes, ACLs among them. There a
// file with more than one hard link, or one in a folder this user cannot
// write to, is rewritten where it is instead, once room for the new bytes has
// been reserved.
//
// A rewrite in place makes the file hold the new bytes followed, where the
// old file was longer, by one line of spaces over the rest, and only then
// cuts it to its new size: a reader takes either for the new contents. The
// file's first lines (those a reader of it takes: headLines, or all of them)
// stay the old ones until one write of at most a page makes them the new
// ones; what lies beyond them is written first, and flushed. A change that
// takes more than one write of a page is made by a process of its own, which
// goes on when this one is killed; when that process is killed, this one
// makes the change itself.
//
// A failure before any byte of the old file changes leaves it byte for byte
// as it was and nothing open, so the next attempt, once the cause is gone,
// works. A replace killed part-way may leave a file named like
// "kyle.mpc.strevane-save-AbC123" beside the file: a copy of what was being
// written, never the file itself.
#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string_view>

#include "runtime/error.h"

// What a replace that failed left in the file's place.
enum class FileLeft {
    AsItWas, // byte for byte
    OldOrNew, // the old first lines or the new contents, whole: never a mix
    NewNotOnDisk, // the new contents, which a flush failed to put on the disk
    Mixed, // perhaps a mix of old and new bytes
};

// A replace that failed once the file had begun to change: the number of the
// step's error and what the file holds now.
class ReplaceError : public RuntimeError {
public:
    ReplaceError(int number, FileLeft left)
        : RuntimeError(number)
        , m_left(left)
    {
    }
    FileLeft left() const { return m_left; }

private:
    FileLeft m_left;
};

// A rewrite in place that needed a process of its own to be safe from a
// kill, when none could be started: refused before any byte changed, with
// the number of the system's error.
class NoWriterError : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

inline constexpr std::size_t kEveryLine = std::numeric_limits<std::size_t>::max();

// Makes path hold exactly bytes, as above. A symbolic link is followed and
// its target replaced; the link stays. A missing file is made. A file with no
// write permission bit at all is never replaced, not even where the system
// would let this process do it: error 70. Failures are RuntimeErrors with the
// numbers of runtime/system_error.h: a ReplaceError once the file has begun
// to change, a NoWriterError as above, else the file is as it was.
void ReplaceFileContents(
    const std::filesystem::path& path, std::string_view bytes, std::size_t headLines = kEveryLine);
