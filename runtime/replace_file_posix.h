// The parts of ReplaceFileContents' POSIX body (replace_file_posix.cpp) that
// are files of their own: the old file's identity, which the new file takes
// (replace_file_identity_posix.cpp), and the bytes of a rewrite in place with
// the write that makes it (replace_file_rewrite_posix.cpp). Private to that
// body.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

namespace ReplacePosix {

// Whether err says that the file system cannot do this at all (FAT has no
// owners or modes, exFAT no extended attributes).
bool Unsupported(int err);

// Makes fd what the old file at oldPath (old: its stat, null for none) was
// apart from its bytes: its owner and group where this user may give them,
// its extended attributes with its ACL where this process may read and set
// them, and its mode. 0, or the errno of a failure that fails the save.
int TakeIdentity(int fd, const std::filesystem::path& oldPath, const struct stat* old);

// What an in-place rewrite makes the file hold before it is cut to its new
// size: the new bytes, then a line feed for every old byte beyond them, which
// readers take for empty lines. Only its bytes in [begin, end) differ from
// the file's.
class Rewrite {
public:
    Rewrite(std::string_view data, off_t oldSize);

    off_t size() const { return m_size; }
    off_t begin() const { return m_begin; }
    off_t end() const { return m_end; }

    // Narrows [begin, end) to the bytes that differ from what fd holds, read
    // a block at a time so that memory does not follow the file. A file this
    // process may not read keeps the whole range.
    int compareWith(int fd, off_t oldSize);

    // Whether [begin, end) lies in one page, which one write changes whole:
    // Linux stops a write between pages when the process is killed.
    bool withinOnePage() const;

    // Writes [begin, end) into fd, a block at a time from buffer; no call
    // here allocates, so that a forked child may make it. errno of a failed
    // write, or 0.
    int writeTo(int fd, std::span<char> buffer) const;

    // A buffer for bytes at a time: the whole of a small file, at most a
    // block of a large one.
    static std::size_t BlockFor(off_t bytes);

private:
    // The bytes at [at, at + out.size()).
    void fill(off_t at, std::span<char> out) const;

    std::string_view m_data;
    off_t m_size;
    off_t m_begin = 0;
    off_t m_end;
};

// Writes the bytes of rewrite that differ into fd, flushes them and cuts fd
// to newSize, where a kill cannot stop it part-way. 0 or the errno of the
// failed step.
int ApplyWhole(int fd, const Rewrite& rewrite, off_t newSize);

} // namespace ReplacePosix
