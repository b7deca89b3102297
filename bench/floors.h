// The floors that the benchmarks measure the editor against: for each action,
// the least work that gets its result with its guarantee, in plain system
// calls. They are defined here once, so that a ratio means the same in every
// benchmark and every report. POSIX only; each aborts on a failure, which
// would make its time meaningless.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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

// Where the floors of a save keep their copy: beside the file.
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

} // namespace Detail

// One plain read, what a load must do at least: open, fstat, one read into a
// new buffer of the file's size, close. The bytes read.
inline std::unique_ptr<char[]> PlainRead(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    Detail::Check(fd >= 0);
    struct stat st { };
    Detail::Check(::fstat(fd, &st) == 0);
    const auto size = static_cast<std::size_t>(st.st_size);
    auto bytes = std::make_unique_for_overwrite<char[]>(size);
    Detail::Check(::read(fd, bytes.get(), size) == static_cast<ssize_t>(size));
    ::close(fd);
    return bytes;
}

// Two plain reads, one after the other, the first buffer freed before the
// second read: what GetLinesText's two passes must do at least.
inline void TwoPlainReads(const std::filesystem::path& file)
{
    for (int pass = 0; pass < 2; ++pass)
        PlainRead(file);
}

// A save that replaces the file whole: a new file beside it, written and
// flushed, renamed over it, and its folder flushed.
inline void RenameSave(const std::filesystem::path& file, std::string_view bytes)
{
    const std::filesystem::path temp = Detail::CopyBeside(file);
    Detail::WriteFlushedFile(temp, bytes);
    Detail::Check(::rename(temp.c_str(), file.c_str()) == 0);
    const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Detail::Check(folder >= 0);
    Detail::Check(::fsync(folder) == 0);
    ::close(folder);
}

// A save in place that a power cut cannot leave without the new bytes: a
// flushed copy of them beside the file, the write over the file's own bytes
// with one flush, and the copy removed.
inline void CopyBesideSave(const std::filesystem::path& file, std::string_view bytes)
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

// A bare save in place: the write over the file's own bytes and one flush.
inline void InPlaceSave(const std::filesystem::path& file, std::string_view bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    Detail::Check(fd >= 0);
    Detail::WriteAll(fd, bytes);
    Detail::Check(::fsync(fd) == 0);
    Detail::Check(::close(fd) == 0);
}

} // namespace Floor
