// The system's half of RegularFile, a body a platform
// (regular_file_posix.cpp, regular_file_windows.cpp): opening a name for
// reading, looking at what a name or an open file is, reading and closing.
// The rules on top, the same everywhere, are regular_file.cpp's. Private to
// RegularFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace RegularFileDetail {

// Whether a name is looked at before it is opened, where opening what is no
// regular file has effects of its own.
extern const bool kLookBeforeOpening;

// What a name or an open file is.
struct Look {
    bool regular = false;
    std::uint64_t size = 0;
};

// Nothing when the look failed, errno saying why.
std::optional<Look> LookAtName(const std::filesystem::path& path);
std::optional<Look> LookAtOpenFile(int fd);

// Opens path for reading, never waiting for a writer and never taking a
// terminal: a descriptor, or -1 with errno saying why. A failure that errno
// cannot tell apart is thrown as its own RuntimeError.
int OpenForReading(const std::filesystem::path& path);
void Close(int fd);

// One read of up to size bytes, at most 1 GiB, from offset: how many came,
// fewer only at the end of the file. A failure is thrown as a RuntimeError.
std::size_t ReadSome(int fd, char* data, std::size_t size, std::uint64_t offset);

} // namespace RegularFileDetail
