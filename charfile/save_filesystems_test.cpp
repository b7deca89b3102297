// Saving on the file systems that players share with Windows: NTFS, exFAT and
// FAT, each mounted through its FUSE driver as a shared game folder is, by
// root and by an ordinary user. Such a file system has no unnamed files, no
// owners of its own and few of the calls a Linux file system has; the save
// must still work there, and fail cleanly where it cannot.
#include <atomic>
#include <csignal>
#include <random>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "charfile/load.h"
#include "charfile/save.h"
#include "charfile/test_files.h"
#include "runtime/test_mounts.h"
#include "runtime/test_support.h"
#include "runtime/test_unprivileged.h"

using namespace CharFile;
using namespace CharFileTest;
using TestMounts::FileSystem;
using TestMounts::FuseMount;
using TestMounts::MountOptions;
namespace fs = std::filesystem;

namespace {

struct Where {
    FileSystem fs;
    bool user; // an ordinary user saves; else root
};

// How a failed case names its file system and user.
void PrintTo(const Where& where, std::ostream* out)
{
    *out << TestMounts::Name(where.fs) << (where.user ? ", an ordinary user" : ", root");
}

std::string CaseName(const testing::TestParamInfo<Where>& info)
{
    return std::string(TestMounts::Name(info.param.fs)) + (info.param.user ? "_User" : "_Root");
}

std::vector<std::string> EntryNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes file until its file system has no room left, down to the last byte,
// and never more than twice the image's size.
void Fill(const fs::path& file)
{
    std::size_t written = 0;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << file;
    const std::string block(64 * 1024, 'x');
    for (const std::size_t size :
        { block.size(), std::size_t(4096), std::size_t(512), std::size_t(1) }) {
        while (
            written < (16u << 20) && ::write(fd, block.data(), size) == static_cast<ssize_t>(size))
            written += size;
    }
    ::close(fd);
}

class SaveOnFileSystem : public testing::TestWithParam<Where> {
protected:
    // The files of the mount belong to the user who saves: root's own, or,
    // for an ordinary user when the tests run as root, that user's.
    MountOptions options(MountOptions base = {}) const
    {
        if (GetParam().user && ::geteuid() == 0)
            base.owner = kUnprivilegedId;
        return base;
    }
    void run(const std::function<void()>& body) const
    {
        if (GetParam().user)
            RunUnprivileged(body);
        else
            body();
    }
    uid_t owner() const
    {
        return GetParam().user && ::geteuid() == 0 ? kUnprivilegedId : ::geteuid();
    }
    void SetUp() override
    {
        if (!GetParam().user && ::geteuid() != 0)
            GTEST_SKIP() << "not root: root's saves are not tried";
    }
};

#define SKIP_UNLESS_MOUNTED(mount)                                                                 \
    if (!(mount).skipReason().empty())                                                             \
    GTEST_SKIP() << TestMounts::Name(GetParam().fs)                                                \
                 << " cannot be mounted here: " << (mount).skipReason()

// A save, its reload, a second save over the file the first one wrote, and
// the same bytes after the file system has been mounted afresh.
TEST_P(SaveOnFileSystem, SavesReloadsAndSavesAgain)
{
    FuseMount mount(GetParam().fs, options());
    SKIP_UNLESS_MOUNTED(mount);
    const auto file = mount / "kyle.mpc";
    WriteBytes(file, Fixture("kyle-crlf.mpc"));
    Levels last = kKyleLevels;
    run([&] {
        Levels levels = kKyleLevels;
        for (const int round : { 1, 2 }) {
            levels[0] = round == 1 ? 8 : 0;
            levels[1] = static_cast<unsigned char>(round);
            EXPECT_EQ(Describe(Save(file, levels, kWeirdchar)), "saved") << "save " << round;
            EXPECT_EQ(ReadBytes(file), SavedFile(kKyleHead, levels)) << "save " << round;
            EXPECT_EQ(LevelsOf(LoadLevels(file)), levels) << "save " << round;
            EXPECT_EQ(EntryNames(mount.path()), std::vector<std::string> { "kyle.mpc" })
                << "save " << round;
        }
        last = levels;
    });
    last[0] = 0;
    last[1] = 2;
    struct stat st { };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner());
    ASSERT_TRUE(mount.remount(options())) << mount.skipReason();
    EXPECT_EQ(ReadBytes(file), SavedFile(kKyleHead, last));
    EXPECT_FALSE(mount.hung());
}

// A save that cannot be made leaves the file as it was and nothing beside it.
TEST_P(SaveOnFileSystem, FailsCleanly)
{
    static const struct {
        const char* what;
        bool fill;
        const char* umask;
        bool readOnly;
        const char* outcome;
        const char* fatOutcome; // where fusefat answers otherwise; else outcome
    } cases[] = {
        // fusefat fails a write on a full disk with EPERM.
        { "full file system", true, "022", false, "failed 61 Disk full",
            "failed 70 Permission denied" },
        { "read-only files (umask 0222)", false, "0222", false, "failed 70 Permission denied",
            nullptr },
        { "mounted read-only", false, "022", true, "failed 75 Path/File access error", nullptr },
    };
    for (const auto& c : cases) {
        FuseMount mount(GetParam().fs, options());
        SKIP_UNLESS_MOUNTED(mount);
        const auto file = mount / "kyle.mpc";
        const std::string bytes = Fixture("kyle-crlf.mpc");
        WriteBytes(file, bytes);
        if (c.fill)
            Fill(mount / "filler");
        MountOptions changed = options();
        changed.umask = c.umask;
        changed.readOnly = c.readOnly;
        if (!c.fill) {
            ASSERT_TRUE(mount.remount(changed)) << c.what << ": " << mount.skipReason();
        }
        const auto before = EntryNames(mount.path());
        run([&] {
            const bool fat = GetParam().fs == FileSystem::Fat && c.fatOutcome;
            EXPECT_EQ(Describe(Save(file, kZero, kWeirdchar)), fat ? c.fatOutcome : c.outcome)
                << c.what;
            EXPECT_EQ(ReadBytes(file), bytes) << c.what;
            EXPECT_EQ(EntryNames(mount.path()), before) << c.what;
        });
        EXPECT_FALSE(mount.hung()) << c.what;
    }
}

// A child saves two texts in turn, on and on, and is killed at random
// moments: the file must be one whole text or the other each time.
TEST_P(SaveOnFileSystem, KilledSavesLeaveTheOldTextOrTheNew)
{
    constexpr int kKills = 50;
    constexpr int kMaxDelayMicroseconds = 20000;
    FuseMount mount(GetParam().fs, options(), std::chrono::seconds(30));
    SKIP_UNLESS_MOUNTED(mount);
    const auto file = mount / "kyle.mpc";
    const std::string shortText = Lines(CharacterLines(kKyleLevels));
    auto longLines = CharacterLines(kZero);
    for (int i = 0; i < 200; ++i)
        longLines.push_back("line " + std::to_string(i) + " of the long text");
    const std::string longText = Lines(longLines);
    const std::string texts[] = { shortText + "\r\n", longText + "\r\n" };
    WriteBytes(file, texts[0]);

    auto* saves = static_cast<std::atomic<long>*>(::mmap(nullptr, sizeof(std::atomic<long>),
        PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(saves, MAP_FAILED);
    new (saves) std::atomic<long>(0);
    const unsigned seed = std::random_device {}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, kMaxDelayMicroseconds);
    const bool drop = GetParam().user && ::geteuid() == 0;

    int kills = 0;
    int torn = 0;
    int leftovers = 0;
    int partLeftovers = 0;
    int failedSaves = 0;
    for (int round = 0; round < kKills && !mount.hung(); ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::close(ready[0]);
            if (drop
                && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0
                    || ::setuid(kUnprivilegedId) != 0))
                ::_exit(4);
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1)
                ::_exit(3);
            try {
                for (long n = 0;; ++n) {
                    SaveString(file, n % 2 == 0 ? longText : shortText);
                    ++*saves;
                }
            } catch (...) {
                ::_exit(2);
            }
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {
            ++failedSaves;
            ADD_FAILURE() << "the saving child stopped by itself, status " << WEXITSTATUS(status);
            break;
        }
        ++kills;
        const std::string bytes = ReadBytes(file);
        if (bytes != texts[0] && bytes != texts[1])
            ++torn;
        // Without unnamed files, a new file left beside it may be part-written,
        // but it is never anything else.
        for (const auto& entry : fs::directory_iterator(mount.path())) {
            const std::string name = entry.path().filename().string();
            if (name == "kyle.mpc")
                continue;
            ++leftovers;
            EXPECT_TRUE(name.starts_with("kyle.mpc.strevane-save-")) << name;
            const std::string left = ReadBytes(entry.path());
            if (left != texts[0] && left != texts[1]) {
                ++partLeftovers;
                EXPECT_TRUE(texts[0].starts_with(left) || texts[1].starts_with(left))
                    << name << " holds no part of either text";
            }
            fs::remove(entry.path());
        }
    }
    std::cout << TestMounts::Name(GetParam().fs) << (GetParam().user ? " user" : " root")
              << ": kills " << kills << ", saves " << saves->load() << ", torn files " << torn
              << ", new files left " << leftovers << " (part-written " << partLeftovers
              << "), seed " << seed << '\n';
    ::munmap(saves, sizeof(std::atomic<long>));
    EXPECT_EQ(failedSaves, 0);
    EXPECT_EQ(kills, kKills);
    EXPECT_EQ(torn, 0);
    EXPECT_FALSE(mount.hung());
}

INSTANTIATE_TEST_SUITE_P(SharedWithWindows, SaveOnFileSystem,
    testing::Values(Where { FileSystem::Ntfs, false }, Where { FileSystem::Ntfs, true },
        Where { FileSystem::Exfat, false }, Where { FileSystem::Exfat, true },
        Where { FileSystem::Fat, false }, Where { FileSystem::Fat, true }),
    CaseName);

} // namespace
