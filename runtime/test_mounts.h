// Test helpers for Linux: a file system of the kinds that players share with
// Windows (NTFS, exFAT, FAT), made in an image file in a scratch folder and
// mounted there through its FUSE driver (ntfs-3g, exfat-fuse, fusefat), as a
// player's shared game folder is. The mount goes away with the object, even
// when the test fails, and a driver that stops answering is killed, so that a
// test fails instead of hanging. Only for tests built if(UNIX).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/test_special_files.h"
#include "runtime/test_support.h"
#include "runtime/test_unprivileged.h"

namespace TestMounts {

enum class FileSystem { Ntfs, Exfat, Fat };

inline const char* Name(FileSystem fs)
{
    switch (fs) {
    case FileSystem::Ntfs:
        return "NTFS";
    case FileSystem::Exfat:
        return "exFAT";
    case FileSystem::Fat:
        return "FAT";
    }
    return "?";
}

// How the files of the mount look and who may use them.
struct MountOptions {
    // The user and group every file belongs to; nothing for the user who
    // mounts (root, when the tests run as root).
    std::optional<uid_t> owner;
    // The permission bits the mount takes away from every file, octal.
    std::string umask = "022";
    bool readOnly = false;
};

// A program on the PATH or in the system's sbin folders, where root's tools
// live; empty when there is none.
inline std::string FindProgram(const std::string& name)
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/local/sbin:/usr/sbin:/sbin";
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find(':', at), path.size());
        const std::filesystem::path candidate
            = std::filesystem::path(path.substr(at, end - at)) / name;
        if (end > at && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        at = end + 1;
    }
    return {};
}

// What a file under /proc holds; empty once its process has ended, which
// may happen between the open and the read (ESRCH), as any process of a
// parallel test run may.
inline std::string ProcText(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// A file system in an image file, mounted through its FUSE driver in a
// scratch folder for the object's lifetime. When something it needs is
// missing (/dev/fuse, a loop device, a tool, the right to mount), skipReason()
// says what, and the test should GTEST_SKIP with it. A driver that has not
// unmounted within the deadline is killed: its file system's calls then fail
// (ENOTCONN) instead of blocking, and hung() tells.
class FuseMount {
public:
    explicit FuseMount(FileSystem fs, const MountOptions& options = {},
        std::chrono::seconds deadline = std::chrono::seconds(60))
        : m_fs(fs)
        , m_deadline(deadline)
    {
        m_skip = makeImage();
        if (m_skip.empty())
            m_skip = attach(options);
    }

    // Unmounts and mounts the same image again with options: what a save
    // left must have reached the image. False, with skipReason() set, when
    // the mount failed.
    bool remount(const MountOptions& options)
    {
        if (m_mounted)
            unmount();
        detachLoop();
        m_skip = attach(options);
        return m_skip.empty();
    }
    ~FuseMount()
    {
        if (m_mounted)
            unmount();
        detachLoop();
        if (m_hung)
            ADD_FAILURE() << Name(m_fs) << ": the FUSE driver stopped answering and was killed";
    }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    // Empty when mounted.
    const std::string& skipReason() const { return m_skip; }
    // The mounted file system's root folder.
    const std::filesystem::path& path() const { return m_mountPoint; }
    std::filesystem::path operator/(const std::string& name) const { return m_mountPoint / name; }
    FileSystem fileSystem() const { return m_fs; }
    // The watchdog has killed the driver.
    bool hung()
    {
        reapWatchdog(false);
        return m_hung;
    }

private:
    std::string makeImage()
    {
        // An ordinary user may still mount where /dev/fuse is root's alone,
        // through a driver or fusermount that is set-user-ID root.
        if (!std::filesystem::exists("/dev/fuse"))
            return "/dev/fuse is missing";
        const char* mkfs = m_fs == FileSystem::Ntfs ? "mkfs.ntfs"
            : m_fs == FileSystem::Exfat             ? "mkfs.exfat"
                                                    : "mkfs.fat";
        const char* driver = m_fs == FileSystem::Ntfs ? "ntfs-3g"
            : m_fs == FileSystem::Exfat               ? "mount.exfat-fuse"
                                                      : "fusefat";
        const std::string mkfsPath = FindProgram(mkfs);
        const std::string driverPath = FindProgram(driver);
        if (mkfsPath.empty() || driverPath.empty())
            return std::string(mkfs) + " or " + driver
                + " is missing (scripts/install-deps installs them)";

        // Others may pass through the scratch folder: the unprivileged user
        // reaches the mount through it.
        std::filesystem::permissions(m_folder.path(), std::filesystem::perms::others_exec,
            std::filesystem::perm_options::add);
        const auto log = m_folder / "log";
        const auto image = m_folder / "fs.img";
        m_mountPoint = m_folder / "mnt";
        std::filesystem::create_directory(m_mountPoint);
        {
            std::ofstream(image, std::ios::binary).close();
            std::error_code ec;
            std::filesystem::resize_file(image, 8 << 20, ec);
            if (ec)
                return "cannot make the image file: " + ec.message();
        }
        const std::vector<std::string> format = m_fs == FileSystem::Ntfs
            ? std::vector<std::string> { mkfsPath, "-F", "-f", "-q", image.string() }
            : std::vector<std::string> { mkfsPath, image.string() };
        if (RunProgram(format, log) != 0)
            return std::string(mkfs) + " failed: " + ReadBytes(log);
        return {};
    }

    std::string attach(const MountOptions& options)
    {
        const bool root = ::geteuid() == 0;
        const char* driver = m_fs == FileSystem::Ntfs ? "ntfs-3g"
            : m_fs == FileSystem::Exfat               ? "mount.exfat-fuse"
                                                      : "fusefat";
        const std::string driverPath = FindProgram(driver);
        const auto log = m_folder / "mount.log";
        std::filesystem::remove(log);
        const auto image = m_folder / "fs.img";

        // exFAT's driver mounts only a block device when run by root.
        std::string source = image.string();
        if (m_fs == FileSystem::Exfat && root) {
            const auto loopLog = m_folder / "loop";
            std::filesystem::remove(loopLog);
            const std::string losetup = FindProgram("losetup");
            if (losetup.empty()
                || RunProgram({ losetup, "-f", "--show", image.string() }, loopLog) != 0)
                return "no loop device could be set up: " + ReadBytes(loopLog);
            m_loop = ReadBytes(loopLog);
            while (!m_loop.empty() && m_loop.back() == '\n')
                m_loop.pop_back();
            source = m_loop;
        }

        std::string opts = "umask=" + options.umask;
        if (options.owner) {
            opts += ",uid=" + std::to_string(*options.owner)
                + ",gid=" + std::to_string(*options.owner);
        }
        // The owner alone may use a FUSE mount unless it says otherwise; the
        // kernel checks the permission bits.
        if (root)
            opts += ",allow_other";
        if (m_fs == FileSystem::Fat)
            opts += ",default_permissions";
        opts += options.readOnly ? ",ro" : (m_fs == FileSystem::Fat ? ",rw+" : ",rw");
        if (RunProgram({ driverPath, "-o", opts, source, m_mountPoint.string() }, log) != 0) {
            return std::string(driver) + " could not mount" + (root ? "" : " as this user") + ": "
                + ReadBytes(log);
        }
        // Some drivers end with status 0 though nothing was mounted.
        if (!isMountPoint()) {
            return std::string(driver) + " mounted nothing" + (root ? "" : " as this user") + ": "
                + ReadBytes(log);
        }
        m_mounted = true;
        m_driver = findDriver();
        startWatchdog();
        return {};
    }

    bool isMountPoint() const
    {
        struct stat inside { };
        struct stat outside { };
        return ::stat(m_mountPoint.c_str(), &inside) == 0
            && ::stat(m_folder.path().c_str(), &outside) == 0 && inside.st_dev != outside.st_dev;
    }

    // The driver's process: the one whose arguments name this mount point.
    pid_t findDriver() const
    {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const std::string cmdline = ProcText(entry.path() / "cmdline");
            for (std::size_t at = 0; at < cmdline.size(); at = cmdline.find('\0', at) + 1) {
                if (cmdline.c_str() + at == m_mountPoint.string())
                    return static_cast<pid_t>(std::stol(name));
                if (cmdline.find('\0', at) == std::string::npos)
                    break;
            }
        }
        return 0;
    }

    // A child process that kills the driver once the deadline has passed:
    // only a process, so that the tests' own forks copy no thread of it.
    void startWatchdog()
    {
        const auto deadline = m_deadline;
        if (m_driver <= 0)
            return;
        std::fflush(nullptr);
        m_watchdog = ::fork();
        if (m_watchdog == 0) {
            timespec left { static_cast<time_t>(deadline.count()), 0 };
            while (::nanosleep(&left, &left) != 0) { }
            ::kill(m_driver, SIGKILL);
            ::_exit(1);
        }
    }

    void reapWatchdog(bool stop)
    {
        if (m_watchdog <= 0)
            return;
        if (stop)
            ::kill(m_watchdog, SIGKILL);
        int status = 0;
        if (::waitpid(m_watchdog, &status, stop ? 0 : WNOHANG) == m_watchdog) {
            m_hung = m_hung || (WIFEXITED(status) && WEXITSTATUS(status) == 1);
            m_watchdog = 0;
        }
    }

    // The loop device stays busy for a moment after the driver has ended.
    void detachLoop()
    {
        if (m_loop.empty())
            return;
        const auto log = m_folder / "log";
        bool detached = false;
        for (int i = 0; i < 100 && !detached; ++i) {
            detached = RunProgram({ FindProgram("losetup"), "-d", m_loop }, log) == 0;
            if (!detached)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!detached)
            ADD_FAILURE() << "cannot detach " << m_loop << ": " << ReadBytes(log);
        m_loop.clear();
    }

    // Ended, whether or not whoever inherited it has reaped it yet.
    bool driverGone() const
    {
        if (m_driver <= 0 || ::kill(m_driver, 0) != 0)
            return true;
        const std::string stat = ProcText("/proc/" + std::to_string(m_driver) + "/stat");
        const std::size_t end = stat.rfind(')');
        return end == std::string::npos || stat.compare(end, 3, ") Z") == 0;
    }

    void unmount()
    {
        reapWatchdog(true);
        const auto log = m_folder / "log";
        const bool root = ::geteuid() == 0;
        const std::string at = m_mountPoint.string();
        const std::vector<std::string> plain = root
            ? std::vector<std::string> { FindProgram("umount"), at }
            : std::vector<std::string> { FindProgram("fusermount"), "-u", at };
        const std::vector<std::string> lazy = root
            ? std::vector<std::string> { FindProgram("umount"), "-l", at }
            : std::vector<std::string> { FindProgram("fusermount"), "-u", "-z", at };
        if (RunProgram(plain, log) != 0 && RunProgram(lazy, log) != 0) {
            ADD_FAILURE() << "cannot unmount " << m_mountPoint << ": " << ReadBytes(log);
        }
        // The driver writes the image and lets go of the loop device when it
        // ends; one that hangs is ended.
        for (int i = 0; i < 200 && !driverGone(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (!driverGone()) {
            ::kill(m_driver, SIGKILL);
            m_hung = true;
        }
        m_mounted = false;
    }

    FileSystem m_fs;
    std::chrono::seconds m_deadline;
    TempFolder m_folder;
    std::filesystem::path m_mountPoint;
    std::string m_skip;
    std::string m_loop;
    bool m_mounted = false;
    pid_t m_driver = 0;
    pid_t m_watchdog = 0;
    bool m_hung = false;
};

} // namespace TestMounts
