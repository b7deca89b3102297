// Test helpers for Linux and other POSIX systems: things at a path that are
// not regular files (a FIFO, a bound socket), a limit on the memory a death
// test's child may take, and a deadline that ends a test which blocks
// instead of letting it hang. Only for tests built if(UNIX).
#pragma once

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
