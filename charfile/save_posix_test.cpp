// Saving where only a POSIX system can show it: permission bits, symbolic
// links, a file-size limit and a full file system.
#include "charfile/save.h"

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "charfile/compose.h"
#include "charfile/load.h"
#include "charfile/save_test.h"
#include "charfile/test_files.h"
#include "runtime/error.h"
#include "runtime/test_support.h"

using namespace CharFile;
using namespace CharFileTest;
namespace fs = std::filesystem;

namespace {

TEST(Save, KeepsPermissionBits)
{
    static const fs::perms modes[]
        = { fs::perms(0640), fs::perms(0600), fs::perms(0664), fs::perms(0755), fs::perms(0200) };
    TempFolder folder;
    const auto file = folder / "a.mpc";
    for (const fs::perms mode : modes) {
        fs::remove(file);
        WriteBytes(file, Fixture("kyle-lf.mpc"));
        fs::permissions(file, mode);
        ASSERT_NO_THROW(SaveString(file, "version 1")) << std::oct << static_cast<int>(mode);
        EXPECT_EQ(Mode(file), mode) << std::oct << static_cast<int>(mode);
        fs::permissions(file, fs::perms(0600));
        EXPECT_EQ(ReadBytes(file), "version 1\r\n");
    }
}

TEST(Save, WritesThroughASymbolicLink)
{
    TempFolder folder;
    fs::create_directory(folder / "real");
    const auto target = folder / "real" / "a.mpc";
    WriteBytes(target, Fixture("kyle-lf.mpc"));
    fs::permissions(target, fs::perms(0640));
    fs::create_symlink("real/a.mpc", folder / "relative.mpc");
    fs::create_symlink(folder / "relative.mpc", folder / "chain.mpc");
    Levels levels = kKyleLevels;
    for (const char* link : { "relative.mpc", "chain.mpc" }) {
        levels[0] += 1;
        ASSERT_EQ(SavePrompt(folder / link, levels), "") << link;
        EXPECT_TRUE(fs::is_symlink(folder / link)) << link;
        EXPECT_EQ(LoadLevels(target).levels, levels) << link;
        EXPECT_EQ(Mode(target), fs::perms(0640)) << link;
    }
    EXPECT_EQ(fs::read_symlink(folder / "relative.mpc"), "real/a.mpc");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), {}), 1);
}

// A link whose file is missing: the file is made where the link points and
// the link is kept.
TEST(Save, DanglingLinkGetsItsFile)
{
    TempFolder folder;
    fs::create_symlink("target.mpc", folder / "link.mpc");
    ASSERT_NO_THROW(SaveString(folder / "link.mpc", "version 1"));
    EXPECT_TRUE(fs::is_symlink(folder / "link.mpc"));
    EXPECT_EQ(ReadBytes(folder / "target.mpc"), "version 1\r\n");
}

// A write that stops part-way: a child process saves under a file-size limit
// smaller than the text and reports the error number through a pipe.
TEST(SaveFailure, WriteCutShortUnderAFileSizeLimit)
{
    TempFolder folder;
    const auto file = folder / "a.mpc";
    const std::string bytes = Fixture("kyle-lf.mpc");
    WriteBytes(file, bytes);
    const std::string text = ComposeText(file, kZero, kWeirdchar);
    ASSERT_GT(text.size(), 300u);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { 200, 200 };
        int number = 0;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            number = -1;
        } else {
            try {
                SaveString(file, text);
            } catch (const RuntimeError& e) {
                number = e.number();
            }
        }
        const ssize_t n = ::write(fds[1], &number, sizeof number);
        ::_exit(n == sizeof number ? 0 : 1);
    }
    ::close(fds[1]);
    int number = -2;
    const ssize_t n = ::read(fds[0], &number, sizeof number);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(n, static_cast<ssize_t>(sizeof number));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(number, Err::DiskFull);
    EXPECT_EQ(SaveErrorPrompt(number), "Unknown Error - Disk full");
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);

    // Without the limit the same save goes through.
    ASSERT_NO_THROW(SaveString(file, text));
    EXPECT_EQ(ReadBytes(file), text + "\r\n");
}

class Mount {
public:
    explicit Mount(const fs::path& at)
        : m_at(at)
    {
        m_mounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~Mount()
    {
        if (m_mounted)
            ::umount2(m_at.c_str(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool mounted() const { return m_mounted; }

private:
    fs::path m_at;
    bool m_mounted = false;
};

TEST(SaveFailure, FullFileSystem)
{
    TempFolder folder;
    const Mount mount(folder.path());
    if (!mount.mounted())
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    const auto file = folder / "a.mpc";
    const std::string bytes = Fixture("kyle-crlf.mpc");
    WriteBytes(file, bytes);
    {
        std::ofstream filler(folder / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 64 && filler.good(); ++i)
            filler.write(block.data(), static_cast<std::streamsize>(block.size())).flush();
    }
    EXPECT_EQ(SavePrompt(file, kZero), "Unknown Error - Disk full");
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 2);

    fs::remove(folder / "filler");
    EXPECT_EQ(SavePrompt(file, kZero), "");
    EXPECT_EQ(LoadLevels(file).levels, kZero);
}

} // namespace
