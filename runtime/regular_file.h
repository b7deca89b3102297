// Reading a file that must be a regular file. Whatever a user or a registry
// path names may be a FIFO, a socket or a device, also through a symbolic
// link: opening a FIFO blocks until a writer comes, and a device such as
// /dev/zero never ends. Those are refused before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "runtime/error.h"

// Error 75 (Path/File access error) for a path that names something other
// than a regular file: a folder, FIFO, socket or device. It is a distinct
// type only so that a message can say so; any catch of RuntimeError sees 75.
class NotRegularFileError : public RuntimeError {
public:
    NotRegularFileError()
        : RuntimeError(Err::PathFileAccess)
    {
    }
};

// A regular file open for reading, closed with the object.
class RegularFile {
public:
    // Opens path, following links, and looks the name up once (on Windows
    // twice: a device is never opened there). Anything but a regular file is
    // a NotRegularFileError with nothing read: the open does not block, and
    // the kind is checked on the open file. A failed open is the system's
    // error mapped (53, 76, 70, 55 for a file that another program holds
    // open without sharing, ...).
    explicit RegularFile(const std::filesystem::path& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // The file's size when it was opened.
    std::uint64_t size() const { return m_size; }

    // Fills data with up to size bytes, fewer only at the end of the file
    // (a read that comes back short has met it). A failed read is the
    // system's error mapped.
    std::size_t read(char* data, std::size_t size);

    // The next read starts at the file's start again.
    void rewind() { m_offset = 0; }

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint64_t m_offset = 0;
};
