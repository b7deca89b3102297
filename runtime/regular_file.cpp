#include "runtime/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "runtime/regular_file_detail.h"
#include "runtime/system_error.h"

using namespace RegularFileDetail;

RegularFile::RegularFile(const std::filesystem::path& path)
{
    // A failed look is left to the open to report.
    const auto refuseAnythingElse = [&path] {
        if (const std::optional<Look> look = LookAtName(path); look && !look->regular)
            throw NotRegularFileError();
    };
    if (kLookBeforeOpening)
        refuseAnythingElse();

    errno = 0;
    m_fd = OpenForReading(path);
    if (m_fd < 0) {
        // A socket, or a device without a driver, cannot be opened at all.
        const int err = errno;
        if (!kLookBeforeOpening)
            refuseAnythingElse();
        throw SystemError(err, path);
    }
    // The path may name something else by now; the open file decides.
    const std::optional<Look> look = LookAtOpenFile(m_fd);
    if (!look || !look->regular) {
        const int err = look ? 0 : errno;
        Close(m_fd);
        if (!look)
            throw SystemError(err, path);
        throw NotRegularFileError();
    }
    m_size = look->size;
}

RegularFile::~RegularFile()
{
    Close(m_fd);
}

std::size_t RegularFile::read(char* data, std::size_t size)
{
    // No system reads 2 GiB at once: Linux stops short of it, and Windows
    // counts a read in an int.
    constexpr std::size_t kMostAtOnce = std::size_t { 1 } << 30;
    std::size_t got = 0;
    while (got < size) {
        const std::size_t asked = std::min(size - got, kMostAtOnce);
        const std::size_t n = ReadSome(m_fd, data + got, asked, m_offset);
        got += n;
        m_offset += n;
        // A regular file's read comes back short only at its end; asking
        // again would only cost a call.
        if (n < asked)
            break;
    }
    return got;
}
