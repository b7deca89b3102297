// The floors that the benchmarks measure the editor against: for each action,
// the least work that gets its result with its guarantee, in plain system
// calls. They are defined here once, so that a ratio means the same in every
// benchmark and every report. POSIX only; each aborts on a failure, which
// would make its time meaningless.
//
// The guarantees are the README's: a load sees the file at one moment (two
// reads in a row agree) and checks all it looks at; a save keeps the file's
// owner, mode and extended attributes, and leaves the old file or the new
// one, whole, after a kill or a power cut. Beside them, the bare floors that
// keep none of that (one read; a new file renamed, or a write in place), so
// that the price of the guarantees shows.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/line_feeds.h"

namespace Floor {

namespace Detail {

inline void Check(bool ok)
{
    if (!ok)
        std::abort();
}

inline void WriteAll(int fd, std::string_view bytes)
{
    Check(::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
}

// Where the bare floors of a save keep their copy: beside the file.
inline std::filesystem::path CopyBeside(const std::filesystem::path& file)
{
    return file.string() + ".floor";
}

// A new file at path holding bytes, flushed and closed.
inline void WriteFlushedFile(const std::filesystem::path& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    Check(fd >= 0);
    WriteAll(fd, bytes);
    Check(::fsync(fd) == 0);
    Check(::close(fd) == 0);
}

// The first size bytes of a file open as fd, read into a new buffer with one
// byte more, so that one read meets the end; how many came.
inline std::size_t ReadFrom(int fd, std::size_t size, std::unique_ptr<char[]>& bytes)
{
    bytes = std::make_unique_for_overwrite<char[]>(size + 1);
    const ssize_t got = ::pread(fd, bytes.get(), size + 1, 0);
    Check(got >= 0);
    return static_cast<std::size_t>(got);
}

// Where line n (from 0) of text ends, its LF excluded, and where the next
// begins; the end of text when it has fewer lines.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
};
inline Line LineAt(std::string_view text, std::size_t from)
{
    const std::size_t lf = text.find('\n', from);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    return { from, end > from && text[end - 1] == '\r' ? end - 1 : end };
}

} // namespace Detail

// One plain read, what a load must do at least to see a file: open, fstat,
// one read into a new buffer of the file's size, close. The bytes read, and
// how many.
inline std::unique_ptr<char[]> PlainRead(
    const std::filesystem::path& file, std::size_t* read = nullptr)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    Detail::Check(fd >= 0);
    struct stat st { };
    Detail::Check(::fstat(fd, &st) == 0);
    const auto size = static_cast<std::size_t>(st.st_size);
    auto bytes = std::make_unique_for_overwrite<char[]>(size);
    Detail::Check(::read(fd, bytes.get(), size) == static_cast<ssize_t>(size));
    ::close(fd);
    if (read)
        *read = size;
    return bytes;
}

// Two plain reads, one after the other, the first buffer freed before the
// second read: the bare floor of GetLinesText's two passes.
inline void TwoPlainReads(const std::filesystem::path& file)
{
    for (int pass = 0; pass < 2; ++pass)
        PlainRead(file);
}

// The LFs of text: a tight scan, with the line reader's own counter, 32 or
// 64 bytes a step, which is no part of what the editor does beyond a floor.
inline std::size_t CountLines(std::string_view text)
{
    return CountLineFeeds(text.data(), text.size());
}

// Where line n (from 0) of text begins: counted a piece at a time, and only
// the piece that holds its start walked line by line; text's size when it
// has fewer lines.
inline std::size_t LineStart(std::string_view text, std::size_t n)
{
    constexpr std::size_t kPiece = 4096;
    std::size_t at = 0;
    for (std::size_t counted = 0; n > 0 && at < text.size();) {
        const std::string_view piece = text.substr(at, kPiece);
        const std::size_t lines = CountLines(piece);
        if (counted + lines < n) {
            counted += lines;
            at += piece.size();
            continue;
        }
        for (; counted < n; ++counted)
            at = text.find('\n', at) + 1;
        return at;
    }
    return n == 0 ? 0 : text.size();
}

// What a load of a character file keeps: fifteen levels and line 21.
struct Loaded {
    std::array<int, 15> levels {};
    std::string message;
};

// A load of a character file with its guarantee: open, fstat, a read of it
// all (and the byte after, to meet its end), a second read of the same bytes
// through the same descriptor compared with the first, close; then a tight
// scan that counts its lines (at most 32767), finds lines 0 to 21, checks
// the first for "version 1" in any case and takes each row's level, the
// eighth character from its line's end, within its range.
inline Loaded KeepingLoad(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    Detail::Check(fd >= 0);
    struct stat st { };
    Detail::Check(::fstat(fd, &st) == 0);
    const auto size = static_cast<std::size_t>(st.st_size);
    std::unique_ptr<char[]> first;
    std::unique_ptr<char[]> again;
    const std::size_t got = Detail::ReadFrom(fd, size, first);
    Detail::Check(Detail::ReadFrom(fd, size, again) == got);
    Detail::Check(std::memcmp(first.get(), again.get(), got) == 0);
    ::close(fd);

    const std::string_view text(first.get(), got);
    Detail::Check(CountLines(text) <= 32767);
    Loaded loaded;
    std::size_t at = 0;
    for (int n = 0; n <= 21; ++n) {
        const Detail::Line line = Detail::LineAt(text, at);
        Detail::Check(line.begin < text.size());
        const std::string_view body = text.substr(line.begin, line.end - line.begin);
        if (n == 0) {
            constexpr std::string_view kVersion = "version 1";
            Detail::Check(body.size() >= kVersion.size());
            for (std::size_t i = 0; i < kVersion.size(); ++i)
                Detail::Check((body[i] | 0x20) == kVersion[i]);
        } else if (n >= 7) {
            const char level = body.size() >= 8 ? body[body.size() - 8] : body.front();
            Detail::Check(level >= '0' && level <= (n == 7 ? '8' : '4'));
            loaded.levels[static_cast<std::size_t>(n - 7)] = level - '0';
        }
        if (n == 21)
            loaded.message = std::string(body) + "\r\n";
        at = std::min(text.find('\n', line.end), text.size()) + 1;
    }
    return loaded;
}

// What GetLinesText of lines first to last must do at least: two passes, each
// one plain read with a tight scan, the first counting the file's lines, the
// second taking the lines and joining them, each followed by CR LF.
inline std::string TwoPassLines(const std::filesystem::path& file, int first, int last)
{
    std::size_t size = 0;
    {
        // Freed before the second read, as GetLinesText's first buffer is.
        const std::unique_ptr<char[]> counted = PlainRead(file, &size);
        Detail::Check(
            CountLines(std::string_view(counted.get(), size)) >= static_cast<std::size_t>(last));
    }
    const std::unique_ptr<char[]> bytes = PlainRead(file, &size);
    const std::string_view text(bytes.get(), size);
    std::string joined;
    std::size_t at = LineStart(text, static_cast<std::size_t>(first));
    for (int n = first; n <= last; ++n) {
        const Detail::Line line = Detail::LineAt(text, at);
        joined.append(text, line.begin, line.end - line.begin);
        joined += "\r\n";
        at = std::min(text.find('\n', line.end), text.size()) + 1;
    }
    return joined;
}

// A save with its guarantee, for the files the benchmarks save: the folder
// opened, and the file looked up in it. A file with one link is replaced: a
// new unnamed file made with the file's mode, looked at once (its owner and
// mode are the file's, so nothing needs setting), the file's extended
// attributes listed and each copied, the bytes written and flushed, the new
// file named and renamed over the file, the folder flushed. Where the folder
// refuses the new file, and for a file with more than one link, the file is
// rewritten in place: read whole, and the bytes that differ written and
// flushed; they lie within one 512-byte sector, which a disk writes whole,
// so no copy is needed beside the file. 12 calls to replace, 2 more for each
// attribute; 8 in place, 9 where the new file was refused first.
inline void KeepingSave(const std::filesystem::path& file, std::string_view bytes)
{
    const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Detail::Check(folder >= 0);
    const std::string name = file.filename().string();
    struct stat old { };
    Detail::Check(::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0);
    if (old.st_nlink == 1) {
        const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, old.st_mode & 07777);
        if (fd >= 0) {
            struct stat made { };
            Detail::Check(::fstat(fd, &made) == 0);
            Detail::Check(made.st_uid == old.st_uid && made.st_gid == old.st_gid
                && made.st_mode == old.st_mode);
            std::array<char, 1024> names {};
            const ssize_t listed = ::listxattr(file.c_str(), names.data(), names.size());
            Detail::Check(listed >= 0);
            for (ssize_t at = 0; at < listed;) {
                const char* attribute = names.data() + at;
                std::array<char, 1024> value {};
                const ssize_t size
                    = ::getxattr(file.c_str(), attribute, value.data(), value.size());
                Detail::Check(size >= 0
                    && ::fsetxattr(fd, attribute, value.data(), static_cast<std::size_t>(size), 0)
                        == 0);
                at += static_cast<ssize_t>(std::strlen(attribute)) + 1;
            }
            Detail::WriteAll(fd, bytes);
            Detail::Check(::fsync(fd) == 0);
            const std::string temp = name + ".floor";
            Detail::Check(::linkat(fd, "", folder, temp.c_str(), AT_EMPTY_PATH) == 0);
            Detail::Check(::close(fd) == 0);
            Detail::Check(::renameat(folder, temp.c_str(), folder, name.c_str()) == 0);
            Detail::Check(::fsync(folder) == 0);
            ::close(folder);
            return;
        }
        Detail::Check(errno == EACCES);
    }
    const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CLOEXEC);
    Detail::Check(fd >= 0);
    std::unique_ptr<char[]> now;
    const std::size_t got = Detail::ReadFrom(fd, static_cast<std::size_t>(old.st_size), now);
    Detail::Check(got == bytes.size());
    std::size_t begin = 0;
    while (begin < got && now[begin] == bytes[begin])
        ++begin;
    std::size_t end = got;
    while (end > begin && now[end - 1] == bytes[end - 1])
        --end;
    Detail::Check(begin == end || begin / 512 == (end - 1) / 512);
    Detail::Check(::pwrite(fd, bytes.data() + begin, end - begin, static_cast<off_t>(begin))
        == static_cast<ssize_t>(end - begin));
    Detail::Check(::fsync(fd) == 0);
    Detail::Check(::close(fd) == 0);
    ::close(folder);
}

// The bare floors of a save, which keep nothing of the file but its bytes.

// A new file beside it, written and flushed, renamed over it, and its folder
// flushed.
inline void BareRenameSave(const std::filesystem::path& file, std::string_view bytes)
{
    const std::filesystem::path temp = Detail::CopyBeside(file);
    Detail::WriteFlushedFile(temp, bytes);
    Detail::Check(::rename(temp.c_str(), file.c_str()) == 0);
    const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Detail::Check(folder >= 0);
    Detail::Check(::fsync(folder) == 0);
    ::close(folder);
}

// A flushed copy of the bytes beside the file, the write over the file's own
// bytes with one flush, and the copy removed.
inline void BareCopyBesideSave(const std::filesystem::path& file, std::string_view bytes)
{
    const std::filesystem::path copy = Detail::CopyBeside(file);
    Detail::WriteFlushedFile(copy, bytes);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    Detail::Check(fd >= 0);
    Detail::WriteAll(fd, bytes);
    Detail::Check(::fsync(fd) == 0);
    Detail::Check(::close(fd) == 0);
    Detail::Check(::unlink(copy.c_str()) == 0);
}

// The write over the file's own bytes and one flush.
inline void BareInPlaceSave(const std::filesystem::path& file, std::string_view bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    Detail::Check(fd >= 0);
    Detail::WriteAll(fd, bytes);
    Detail::Check(::fsync(fd) == 0);
    Detail::Check(::close(fd) == 0);
}

} // namespace Floor
