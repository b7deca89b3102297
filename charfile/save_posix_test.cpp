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

#include <map>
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

// A file that changes with every read is refused, and the outcome says so:
// /proc/self/io counts the bytes that this process has read, its own among
// them, so that no two reads of it agree. A load and a save give up after a
// bounded number of reads.
TEST(SaveRace, AFileThatKeepsChangingIsRefusedSayingSo)
{
    const fs::path io = "/proc/self/io";
    if (!fs::exists(io))
        GTEST_SKIP() << "this system counts no process's reads";
    EXPECT_EQ(Describe(LoadLevels(io)), "keeps changing");
    EXPECT_EQ(Describe(Save(io, kKyleLevels, kWeirdchar)), "refused: keeps changing");
}

// A save run under strace, which stops or fails its system calls: the test
// runs itself again as the traced program, which saves the file that its
// parent names with kTracedLevels, as a user whom a process limit binds (of
// 0 processes, where its parent says so), and ends with the outcome's code.
constexpr const char* kTracedVar = "STREVANE_TRACED_SAVE";
constexpr const char* kNoWriterVar = "STREVANE_TRACED_NO_WRITER";
constexpr Levels kTracedLevels { 8, 2, 1, 0, 3, 0, 0, 1, 0, 0, 2, 0, 1, 0, 4 };

// 0 saved, 1 refused, 10 + what the file holds for a failure, 20 a failure
// for want of a writer; 30 and up, the traced program's own trouble.
int OutcomeCode(const SaveOutcome& outcome)
{
    if (std::holds_alternative<Saved>(outcome))
        return 0;
    if (std::holds_alternative<Refused>(outcome))
        return 1;
    const auto& failed = std::get<Failed>(outcome);
    return failed.noWriter ? 20 : 10 + static_cast<int>(failed.left);
}

// In the traced program: the save, and its code as the exit status. Nothing
// when this is no traced run.
void SaveIfTraced()
{
    const char* traced = std::getenv(kTracedVar);
    if (!traced)
        return;
    if (::geteuid() == 0
        && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0
            || ::setuid(kUnprivilegedId) != 0))
        ::_exit(30);
    const rlimit none { 0, 0 };
    if (std::getenv(kNoWriterVar) && ::setrlimit(RLIMIT_NPROC, &none) != 0)
        ::_exit(31);
    ::_exit(OutcomeCode(Save(traced, kTracedLevels, kWeirdchar)));
}

// How a traced save reaches its file: replaced by a new one, or rewritten in
// place for its second hard link or in its folder of mode 0555; with a
// writer process, or with none to be had.
struct Way {
    const char* what;
    enum { Replaced, HardLink, ReadOnlyFolder } path;
    bool writer;
};
constexpr Way kInPlaceWays[] = {
    { "two hard links, a writer", Way::HardLink, true },
    { "two hard links, no writer", Way::HardLink, false },
    { "folder 0555, a writer", Way::ReadOnlyFolder, true },
    { "folder 0555, no writer", Way::ReadOnlyFolder, false },
};

// The traced save's file, folder/player/kyle.mpc, made afresh with old and
// given to the user the save runs as, for the given way.
fs::path TracedFile(const fs::path& folder, const Way& way, const std::string& old)
{
    const fs::path player = folder / "player";
    if (fs::exists(player))
        fs::permissions(player, fs::perms(0755));
    fs::remove_all(player);
    fs::remove(folder / "link.mpc");
    fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
    fs::create_directory(player);
    const fs::path file = WriteBytes(player / "kyle.mpc", old);
    if (::geteuid() == 0) {
        EXPECT_EQ(::chown(player.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
        EXPECT_EQ(::chown(file.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    }
    if (way.path == Way::HardLink)
        fs::create_hard_link(file, folder / "link.mpc");
    if (way.path == Way::ReadOnlyFolder)
        fs::permissions(player, fs::perms(0555));
    return file;
}

// Runs the traced save of file the given way under strace with these
// arguments: its exit status, or -1 when it was killed.
int RunTracedSave(const fs::path& file, const Way& way, const std::vector<std::string>& strace)
{
    const ThisTest self;
    const ScopedEnv tracedFile(kTracedVar, file);
    std::optional<ScopedEnv> noWriter;
    if (!way.writer)
        noWriter.emplace(kNoWriterVar, "1");
    std::vector<std::string> args { "strace", "-f", "-qq", "-o", "/dev/null" };
    args.insert(args.end(), strace.begin(), strace.end());
    args.push_back(self.program);
    args.push_back(self.filter);
    return RunProgram(args);
}

// A character file that the game would write, then more than 1 MiB that a
// save in place cuts off.
std::string LongCharacterFile()
{
    std::vector<std::string> lines = CharacterLines(kKyleLevels);
    for (int i = 0; lines.size() < 24000; ++i)
        lines.push_back("line " + std::to_string(i) + " of what the game never wrote, and more");
    return Lines(lines);
}

// Every state that a kill can leave of a save that shrinks a character file
// by more than 1 MiB in place, on both in-place paths, with a writer process
// and with none to be had: strace kills the program and its writer, each at
// its Nth write, flush or cut of the file, for every N until the save ends
// by itself. Each state loads, with the old levels or the new ones; a copy
// left beside the file is the new file whole.
TEST(SaveKill, EveryStateOfALongShrinkLoadsTheOldLevelsOrTheNew)
{
    SaveIfTraced();
    TempFolder folder;
    if (!CanTrace(folder.path()))
        GTEST_SKIP() << "strace is missing or may not trace here";
    const std::string old = LongCharacterFile();
    ASSERT_GT(old.size(), std::size_t { 1 } << 20);
    ASSERT_EQ(LevelsOf(LoadLevels(WriteBytes(folder / "old.mpc", old))), kKyleLevels);
    const std::string saved = SavedFile(kKyleHead, kTracedLevels);

    int states = 0;
    int unloadable = 0;
    for (const Way& way : kInPlaceWays) {
        for (const char* call : { "pwrite64", "fsync", "ftruncate" }) {
            for (int n = 1;; ++n) {
                const fs::path file = TracedFile(folder.path(), way, old);
                const int status = RunTracedSave(file, way,
                    { "-P", file.string(), "-e", std::string("trace=") + call, "-e",
                        std::string("inject=") + call + ":signal=KILL:when=" + std::to_string(n) });
                const std::string at
                    = std::string(way.what) + ", killed at " + call + " #" + std::to_string(n);
                ++states;
                const LoadOutcome loaded = LoadLevels(file);
                if (LevelsOf(loaded) != kKyleLevels && LevelsOf(loaded) != kTracedLevels) {
                    ++unloadable;
                    ADD_FAILURE() << at << ": " << Describe(loaded);
                }
                for (const auto& entry : fs::directory_iterator(file.parent_path())) {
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
    fs::permissions(folder / "player", fs::perms(0755));
    std::cout << "states " << states << ", not loading as the old levels or the new " << unloadable
              << '\n';
    EXPECT_GT(states, 40);
}

// Every step of a save failed in turn (strace makes its Nth write, flush,
// cut, link or rename fail with EIO): the outcome says what the file holds,
// and says it truly. A failure that leaves the file as it was leaves it byte
// for byte; one that leaves the old levels or the new ones, whole, loads
// with one of them; one that says the new levels are there has them.
TEST(SaveFailure, EachFailedStepSaysWhatTheFileHolds)
{
    SaveIfTraced();
    TempFolder folder;
    if (!CanTrace(folder.path()))
        GTEST_SKIP() << "strace is missing or may not trace here";
    const std::string shortFile = Fixture("kyle-lf.mpc");
    const std::string longFile = LongCharacterFile();
    const std::string saved = SavedFile(kKyleHead, kTracedLevels);
    std::vector<std::pair<Way, const std::string*>> ways {
        { { "replaced", Way::Replaced, true }, &shortFile },
    };
    for (const Way& way : kInPlaceWays)
        ways.push_back({ way, &longFile });

    int failures = 0;
    int wrongReports = 0;
    std::map<int, int> outcomes;
    for (const auto& [way, old] : ways) {
        for (const char* call : { "pwrite64", "fsync", "ftruncate", "linkat", "rename" }) {
            for (int n = 1;; ++n) {
                const fs::path file = TracedFile(folder.path(), way, *old);
                const std::string trace = std::string("trace=")
                    + (std::string_view(call) == "rename" ? "rename,renameat,renameat2" : call);
                const std::string inject = std::string("inject=") + trace.substr(6)
                    + ":error=EIO:when=" + std::to_string(n);
                const int status = RunTracedSave(file, way, { "-e", trace, "-e", inject });
                const std::string at = std::string(way.what) + ", " + call + " #"
                    + std::to_string(n) + " failed: outcome " + std::to_string(status);
                const std::string bytes = ReadBytes(file);
                const std::optional<Levels> levels = LevelsOf(LoadLevels(file));
                bool true_ = false;
                switch (status) {
                case 0: // saved: with the line of spaces where the cut failed
                    true_ = IsWhole(bytes, saved);
                    break;
                case 10 + static_cast<int>(FileLeft::AsItWas):
                case 20:
                    true_ = bytes == *old;
                    break;
                case 10 + static_cast<int>(FileLeft::OldOrNew):
                    true_ = levels == kKyleLevels || levels == kTracedLevels;
                    break;
                case 10 + static_cast<int>(FileLeft::NewNotOnDisk):
                    true_ = IsWhole(bytes, saved);
                    break;
                case 10 + static_cast<int>(FileLeft::Mixed):
                    true_ = true;
                    break;
                default:
                    ADD_FAILURE() << at;
                }
                if (status != 0)
                    ++failures;
                ++outcomes[status];
                if (!true_) {
                    ++wrongReports;
                    ADD_FAILURE() << at << ": the file holds something else";
                }
                if (status == 0)
                    break;
            }
        }
    }
    fs::permissions(folder / "player", fs::perms(0755));
    std::cout << "failed saves " << failures << ", wrong reports " << wrongReports
              << "; outcomes by code:";
    for (const auto& [code, count] : outcomes)
        std::cout << ' ' << code << ": " << count;
    std::cout << '\n';
    EXPECT_GT(failures, 20);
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
