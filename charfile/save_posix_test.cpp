// Saving on POSIX systems where the user matters: a file of mode 0, which
// only root may read, and folders this user cannot put a new file in, where
// the file is rewritten in place when this user may write it; every state a
// kill leaves of a long rewrite in place; and loads and saves of huge files
// in a small address space. Tests that need an unprivileged user run as one
// through RunUnprivileged.
#include "charfile/save.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

#include "charfile/load.h"
#include "charfile/test_files.h"
#include "runtime/error.h"
#include "runtime/test_special_files.h"
#include "runtime/test_support.h"
#include "runtime/test_traced.h"
#include "runtime/test_unprivileged.h"

using namespace CharFile;
using namespace CharFileTest;
namespace fs = std::filesystem;

namespace {

// A folder that the unprivileged user of RunUnprivileged owns and may write
// to, inside a folder that user may pass through.
fs::path UnprivilegedFolder(const TempFolder& folder)
{
    fs::permissions(folder.path(), fs::perms::others_exec, fs::perm_options::add);
    const fs::path home = folder / "home";
    fs::create_directory(home);
    if (::geteuid() == 0) {
        EXPECT_EQ(::chown(home.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    }
    return home;
}

TEST(SaveFailure, FileOfMode0IsNeverReplaced)
{
    TempFolder folder;
    const fs::path home = UnprivilegedFolder(folder);
    const std::string bytes = Fixture("kyle-crlf.mpc");
    const auto check = [&](const fs::path& file, const char* prompt) {
        WriteBytes(file, bytes);
        fs::permissions(file, fs::perms::none);
        EXPECT_EQ(Describe(Save(file, kZero, kWeirdchar)), prompt);
        EXPECT_EQ(ErrorOf([&] { SaveString(file, "version 1"); }), Err::PermissionDenied);
        EXPECT_EQ(Mode(file), fs::perms::none);
        fs::permissions(file, fs::perms(0600));
        EXPECT_EQ(ReadBytes(file), bytes);
    };
    // Root may still read it, so the refusal comes from the missing write
    // bits; an ordinary user cannot even check its first line.
    if (::geteuid() == 0)
        check(home / "root.mpc", "failed 70 Permission denied");
    RunUnprivileged([&] { check(home / "user.mpc", "refused 70 Permission denied"); });
    EXPECT_EQ(EntryCount(home), ::geteuid() == 0 ? 2u : 1u);
}

// Folders this user cannot put a new file in: the file is rewritten in
// place when this user may write it, and refused as before when not.
TEST(SaveInPlace, FoldersThatTakeNoNewFile)
{
    static const struct {
        const char* what;
        bool rootOnly; // a folder or file that is not the user's
        fs::perms folderMode;
        bool usersFile; // else root's
        fs::perms fileMode;
        const char* prompt;
        bool linked = false; // a second hard link outside the folder
    } cases[] = {
        { "own file, folder 0555", false, fs::perms(0555), true, fs::perms(0644), "saved" },
        { "own file with two hard links, folder 0555", false, fs::perms(0555), true,
            fs::perms(0644), "saved", true },
        { "own file, root's folder 0755", true, fs::perms(0755), true, fs::perms(0600), "saved" },
        { "root's 0666 file, shared sticky folder", true, fs::perms(01777), false, fs::perms(0666),
            "saved" },
        { "root's 0644 file, folder 0555", true, fs::perms(0555), false, fs::perms(0644),
            "failed 70 Permission denied" },
    };
    for (const auto& c : cases) {
        if (c.rootOnly && ::geteuid() != 0) {
            std::cout << "not root: " << c.what << " is not tried\n";
            continue;
        }
        TempFolder folder;
        fs::permissions(folder.path(), fs::perms::others_exec, fs::perm_options::add);
        const auto player = folder / "player";
        fs::create_directory(player);
        const auto file = player / "kyle.mpc";
        const std::string bytes = Fixture("kyle-lf.mpc");
        WriteBytes(file, bytes);
        if (c.usersFile && ::geteuid() == 0) {
            ASSERT_EQ(::chown(file.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
        }
        fs::permissions(file, c.fileMode);
        if (c.linked)
            fs::create_hard_link(file, folder / "link.mpc");
        fs::permissions(player, c.folderMode);
        const ino_t inode = Stat(file).st_ino;
        RunUnprivileged([&] {
            Levels levels = kKyleLevels;
            levels[0] = 7;
            EXPECT_EQ(Describe(Save(file, levels, kWeirdchar)), c.prompt) << c.what;
            EXPECT_EQ(EntryCount(player), 1u) << c.what;
            if (std::string_view(c.prompt) == "saved") {
                EXPECT_EQ(LevelsOf(LoadLevels(file)), levels) << c.what;
                if (c.linked) {
                    EXPECT_EQ(ReadBytes(folder / "link.mpc"), ReadBytes(file)) << c.what;
                }
            } else {
                EXPECT_EQ(ReadBytes(file), bytes) << c.what;
            }
        });
        EXPECT_EQ(Stat(file).st_ino, inode) << c.what;
        EXPECT_EQ(Mode(file), c.fileMode) << c.what;
        fs::permissions(player, fs::perms(0755));
    }
}

// Every state that a kill can leave of a save that shrinks a character file
// by more than 1 MiB in place, on both in-place paths, with a writer process
// and with none to be had (a process limit of 0): strace kills the program
// and its writer, each at its Nth write, flush or cut of the file, for every
// N until the save ends by itself. Each state loads, with the old levels or
// the new ones; a copy left beside the file is the new file whole.
TEST(SaveKill, EveryStateOfALongShrinkLoadsTheOldLevelsOrTheNew)
{
    constexpr const char* kTracedVar = "STREVANE_TRACED_SAVE";
    constexpr const char* kNoWriterVar = "STREVANE_TRACED_NO_WRITER";
    Levels levels = kKyleLevels;
    levels[0] = 8;
    levels[14] = 4;
    if (const char* traced = std::getenv(kTracedVar)) {
        // Run under strace, as a user whom the limit binds.
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0
                || ::setuid(kUnprivilegedId) != 0))
            ::_exit(20);
        const rlimit none { 0, 0 };
        if (std::getenv(kNoWriterVar) && ::setrlimit(RLIMIT_NPROC, &none) != 0)
            ::_exit(21);
        ::_exit(Describe(Save(traced, levels, kWeirdchar)) == "saved" ? 0 : 22);
    }
    TempFolder folder;
    if (!CanTrace(folder.path()))
        GTEST_SKIP() << "strace is missing or may not trace here";
    const ThisTest self;
    std::vector<std::string> lines = CharacterLines(kKyleLevels);
    for (int i = 0; lines.size() < 24000; ++i)
        lines.push_back("line " + std::to_string(i) + " of what the game never wrote, and more");
    const std::string old = Lines(lines);
    ASSERT_GT(old.size(), std::size_t { 1 } << 20);
    ASSERT_EQ(LevelsOf(LoadLevels(WriteBytes(folder / "old.mpc", old))), kKyleLevels);
    const std::string saved = SavedFile(kKyleHead, levels);
    fs::permissions(folder.path(), fs::perms::others_exec, fs::perm_options::add);
    const fs::path player = folder / "player";
    const fs::path file = player / "kyle.mpc";

    int states = 0;
    int unloadable = 0;
    for (const bool linked : { true, false }) {
        for (const bool writer : { true, false }) {
            const std::string what = std::string(linked ? "two hard links" : "folder 0555")
                + (writer ? ", a writer" : ", no writer");
            const ScopedEnv tracedFile(kTracedVar, file);
            std::optional<ScopedEnv> noWriter;
            if (!writer)
                noWriter.emplace(kNoWriterVar, "1");
            for (const char* call : { "pwrite64", "fsync", "ftruncate" }) {
                for (int n = 1;; ++n) {
                    if (fs::exists(player))
                        fs::permissions(player, fs::perms(0755));
                    fs::remove_all(player);
                    fs::remove(folder / "link.mpc");
                    fs::create_directory(player);
                    WriteBytes(file, old);
                    if (::geteuid() == 0) {
                        ASSERT_EQ(::chown(player.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
                        ASSERT_EQ(::chown(file.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
                    }
                    if (linked)
                        fs::create_hard_link(file, folder / "link.mpc");
                    else
                        fs::permissions(player, fs::perms(0555));
                    const int status = RunProgram({ "strace", "-f", "-qq", "-o", "/dev/null", "-P",
                        file.string(), "-e", std::string("trace=") + call, "-e",
                        std::string("inject=") + call + ":signal=KILL:when=" + std::to_string(n),
                        self.program, self.filter });
                    const std::string at = what + ", killed at " + call + " #" + std::to_string(n);
                    ++states;
                    const LoadOutcome loaded = LoadLevels(file);
                    if (LevelsOf(loaded) != kKyleLevels && LevelsOf(loaded) != levels) {
                        ++unloadable;
                        ADD_FAILURE() << at << ": " << Describe(loaded);
                    }
                    for (const auto& entry : fs::directory_iterator(player)) {
                        if (entry.path() != file) {
                            EXPECT_EQ(ReadBytes(entry.path()), saved) << at;
                        }
                    }
                    // No Nth call: the save ran to its end.
                    if (status != -1) {
                        EXPECT_EQ(status, 0) << at;
                        EXPECT_EQ(ReadBytes(file), saved) << at;
                        break;
                    }
                }
            }
        }
    }
    fs::permissions(player, fs::perms(0755));
    std::cout << "states " << states << ", not loading as the old levels or the new " << unloadable
              << '\n';
    EXPECT_GT(states, 40);
}

// Files larger than the address space, loaded and saved in 512 MiB of it,
// in a child so that the limit binds nothing else: a first line of 3 GiB is
// refused by its number, a 1 GiB file is read to its end, and a 640 MiB file
// with two hard links is saved in place. Each is an outcome, never the end
// of the child.
// GCC says that AddressSanitizer is on by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define STREVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#define STREVANE_ADDRESS_SANITIZER __has_feature(address_sanitizer)
#else
#define STREVANE_ADDRESS_SANITIZER 0
#endif
TEST(HugeFiles, LoadAndSaveInASmallAddressSpace)
{
#if STREVANE_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit the limit";
#else
    TempFolder folder;
    const fs::path oneLine = folder / "one-line.mpc";
    WriteBytes(oneLine, "");
    fs::resize_file(oneLine, std::uintmax_t { 3 } << 30);
    const fs::path huge = WriteBytes(folder / "huge.mpc", Fixture("kyle-lf.mpc"));
    fs::resize_file(huge, std::uintmax_t { 1 } << 30);
    const fs::path linked = WriteBytes(folder / "linked.mpc", Fixture("kyle-lf.mpc"));
    fs::resize_file(linked, std::uintmax_t { 640 } << 20);
    fs::create_hard_link(linked, folder / "link.mpc");

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit { rlim_t { 512 } << 20, rlim_t { 512 } << 20 };
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(10);
        if (Describe(LoadLevels(oneLine)) != "line 0 too long")
            ::_exit(11);
        if (LevelsOf(LoadLevels(huge)) != kKyleLevels)
            ::_exit(12);
        if (Describe(Save(linked, kZero, kWeirdchar)) != "saved")
            ::_exit(13);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: the long line, 12: the huge "
                                         "file, 13: the save";
    EXPECT_EQ(ReadBytes(folder / "link.mpc"), SavedFile(kKyleHead, kZero));
#endif
}

} // namespace
