// Test helpers for Linux and other POSIX systems: things at a path that are
// not regular files (a FIFO, a bound socket), a limit on the memory a death
// test's child may take, and a deadline that ends a test which blocks
// instead of letting it hang. Only for tests built if(UNIX).
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

inline void MakeFifo(const std::filesystem::path& path)
{
    if (mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make the FIFO " + path.string());
}

// A FIFO at path that this object holds open for reading and writing (so
// that opening it waits for no one), with text written into it; left() reads
// back what no one else has taken.
class FifoWithWriter {
public:
    FifoWithWriter(const std::filesystem::path& path, const std::string& text)
    {
        MakeFifo(path);
        m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (m_fd < 0
            || ::write(m_fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("cannot write into the FIFO " + path.string());
    }
    ~FifoWithWriter() { ::close(m_fd); }
    FifoWithWriter(const FifoWithWriter&) = delete;
    FifoWithWriter& operator=(const FifoWithWriter&) = delete;

    std::string left() const
    {
        std::string text(64, '\0');
        const ssize_t got = ::read(m_fd, text.data(), text.size());
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return text;
    }

private:
    int m_fd = -1;
};

// A UNIX socket bound to a path, closed with the object.
class BoundSocket {
public:
    explicit BoundSocket(const std::filesystem::path& path)
        : m_fd(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string name = path.string();
        if (m_fd < 0 || name.size() >= sizeof address.sun_path)
            throw std::runtime_error("cannot make a socket at " + name);
        std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
        if (bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind a socket to " + name);
    }
    ~BoundSocket() { close(m_fd); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

private:
    int m_fd;
};

// Lets the process map at most extra bytes more than it has mapped now; for
// the child of a death test, so that taking memory by the file's size fails.
inline void LimitAddressSpace(std::size_t extra)
{
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const auto limit = static_cast<rlim_t>(pages * static_cast<std::size_t>(getpagesize()) + extra);
    const rlimit both { limit, limit };
    if (pages == 0 || setrlimit(RLIMIT_AS, &both) != 0)
        throw std::runtime_error("cannot limit the address space");
}

// Ends the whole test program (SIGALRM) if the object lives longer than
// seconds: a call that blocks fails its test rather than hang the run.
class Deadline {
public:
    explicit Deadline(unsigned seconds) { alarm(seconds); }
    ~Deadline() { alarm(0); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};
