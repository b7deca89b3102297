// Test helpers for Linux and other POSIX systems: things at a path that are
// not regular files (a FIFO, a bound socket), a limit on the memory a death
// test's child may take, a deadline that ends a test which blocks instead of
// letting it hang, a file's status, and another program run to its end.
// Only for tests built if(UNIX).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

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

inline struct stat Stat(const std::filesystem::path& file)
{
    struct stat st { };
    if (::stat(file.c_str(), &st) != 0)
        throw std::runtime_error("cannot look at " + file.string());
    return st;
}

// Runs a program found on the PATH with the environment of this process and
// no input, and waits for it: its exit status, or -1 when it could not start
// or did not exit. Its output is dropped (its errors shown), or both go to
// the end of log.
inline int RunProgram(const std::vector<std::string>& args, const std::filesystem::path& log = {})
{
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (log.empty()) {
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        ::posix_spawn_file_actions_addopen(
            &actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
