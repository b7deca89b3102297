// The parts of ReplaceFileContents' POSIX body (replace_file_posix.cpp) that
// are files of their own: the old file's identity, which the new file takes
// (replace_file_identity_posix.cpp), and the bytes of a rewrite in place with
// the writes that make it (replace_file_rewrite_posix.cpp). Private to that
// body.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

#include "runtime/replace_file.h"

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
// size: the new bytes, then, where the old file was longer, one line of
// spaces ended by a LF over the rest (after a LF of its own where the new
// bytes do not end in one), which a reader takes for one line more. Only its
// bytes in [begin, end) differ from the file's.
//
// Those are written in two parts: first the tail, [turn, end), then the turn,
// [begin, turn), which makes the file's first lines the new ones. The tail
// lies past the old file's first lines, so that until the turn the file
// reads as it did; where the turn lies within one page it is one write,
// which a killed process leaves undone or done.
class Rewrite {
public:
    // For a file that was oldSize bytes long when it was looked at.
    Rewrite(std::string_view data, off_t oldSize);

    // The old file's size, as the comparison found it.
    off_t oldSize() const { return m_oldSize; }
    off_t size() const { return m_size; }
    off_t begin() const { return m_begin; }
    off_t end() const { return m_end; }
    off_t turn() const { return m_turn; }

    // Narrows [begin, end) to the bytes that differ from what fd holds, and
    // finds the turn: where the old file's first headLines lines end, or
    // begin where that is later. Read a block at a time so that memory does
    // not follow the file, up to its end, which sets its size where it has
    // changed since it was looked at. A file this process may not read keeps
    // the whole range and its whole length as its first lines.
    int compareWith(int fd, std::size_t headLines);

    // Whether all of [begin, end) lies in one page: one write, which Linux
    // does not stop part-way when the process is killed (it stops a write
    // between pages).
    bool withinOnePage() const { return onePage(m_begin, m_end); }

    // Whether the turn lies in one page, so that every state a kill leaves
    // reads as the old first lines or the new contents.
    bool turnsInOneWrite() const { return onePage(m_begin, m_turn); }

    // Whether the turn lies in one 512-byte sector, which a disk writes
    // whole, so that a power cut leaves it old or new too.
    bool turnsInOneSector() const
    {
        return m_begin == m_turn || m_begin / 512 == (m_turn - 1) / 512;
    }

    // Writes [from, to) of the bytes into fd, a block at a time from buffer;
    // no call here allocates, so that a forked child may make it. errno of a
    // failed write, or 0.
    int writeTo(int fd, off_t from, off_t to, std::span<char> buffer) const;

    // A buffer for bytes at a time: the whole of a small file, at most a
    // block of a large one.
    static std::size_t BlockFor(off_t bytes);

private:
    // The bytes at [at, at + out.size()).
    void fill(off_t at, std::span<char> out) const;
    bool onePage(off_t from, off_t to) const;

    // The comparison of blocks from at on, for an old file of m_oldSize
    // bytes; the bytes it found, which set m_oldSize where they differ.
    int compareFrom(int fd, std::size_t headLines, off_t& found);

    std::string_view m_data;
    off_t m_oldSize;
    off_t m_size;
    off_t m_page;
    off_t m_begin = 0;
    off_t m_end;
    off_t m_turn;
};

// How a rewrite ended: 0 or the errno of the step that failed, with what the
// file holds then, or no process where one was needed and none could be
// started (noWriter), with nothing changed.
struct Applied {
    int err = 0;
    FileLeft left = FileLeft::AsItWas;
    bool noWriter = false;
};

// Writes the bytes of rewrite that differ into fd, flushes them and cuts fd
// to newSize, where a kill cannot stop it part-way.
Applied ApplyWhole(int fd, const Rewrite& rewrite, off_t newSize);

} // namespace ReplacePosix
