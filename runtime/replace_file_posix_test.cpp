// Replacing a file on POSIX systems: what makes the new file the same file
// (owner, attributes, hard links), symbolic links, limits and full disks, the
// calls that make a replace durable, and replaces killed part-way.
#include "runtime/replace_file.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "runtime/error.h"
#include "runtime/replace_file_detail.h"
#include "runtime/test_special_files.h"
#include "runtime/test_support.h"
#include "runtime/test_traced.h"
#include "runtime/test_unprivileged.h"

using ReplaceDetail::kTempInfix;
using ReplaceDetail::TempFile;
namespace fs = std::filesystem;

namespace {

constexpr TempFile kTempFiles[] = { TempFile::Unnamed, TempFile::Named };

// What the file holds before it is replaced, and a text to replace it with.
const std::string kOldText = "version 1\r\nthe old text\r\n";
const std::string kNewText = "version 1\r\n";

fs::perms Mode(const fs::path& file)
{
    return fs::status(file).permissions();
}

const char* KindName(TempFile kind)
{
    return kind == TempFile::Unnamed ? "unnamed new file" : "named new file";
}

// Every extended attribute of file, name to value; nothing where the file
// system has none.
std::map<std::string, std::string> Attributes(const fs::path& file)
{
    std::map<std::string, std::string> attributes;
    std::string names(4096, '\0');
    const ssize_t size = ::listxattr(file.c_str(), names.data(), names.size());
    if (size < 0)
        return attributes;
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        std::string value(4096, '\0');
        const ssize_t n = ::getxattr(file.c_str(), name.c_str(), value.data(), value.size());
        value.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        attributes[name] = value;
    }
    return attributes;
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

// Fills the file system that holds folder.
void Fill(const fs::path& folder)
{
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler.good(); ++i)
        filler.write(block.data(), static_cast<std::streamsize>(block.size())).flush();
}

// Permission bits and symbolic links, as POSIX systems have them.
TEST(ReplaceContents, KeepsPermissionBits)
{
    static const fs::perms modes[]
        = { fs::perms(0640), fs::perms(0600), fs::perms(0664), fs::perms(0755), fs::perms(0200) };
    TempFolder folder;
    const auto file = folder / "a.mpc";
    for (const fs::perms mode : modes) {
        fs::remove(file);
        WriteBytes(file, kOldText);
        fs::permissions(file, mode);
        ASSERT_NO_THROW(ReplaceFileContents(file, kNewText)) << std::oct << static_cast<int>(mode);
        EXPECT_EQ(Mode(file), mode) << std::oct << static_cast<int>(mode);
        fs::permissions(file, fs::perms(0600));
        EXPECT_EQ(ReadBytes(file), kNewText);
    }
}

TEST(ReplaceContents, WritesThroughASymbolicLink)
{
    TempFolder folder;
    fs::create_directory(folder / "real");
    const auto target = folder / "real" / "a.mpc";
    WriteBytes(target, kOldText);
    fs::permissions(target, fs::perms(0640));
    fs::create_symlink("real/a.mpc", folder / "relative.mpc");
    fs::create_symlink(folder / "relative.mpc", folder / "chain.mpc");
    for (const char* link : { "relative.mpc", "chain.mpc" }) {
        const std::string text = kNewText + link;
        ASSERT_NO_THROW(ReplaceFileContents(folder / link, text)) << link;
        EXPECT_TRUE(fs::is_symlink(folder / link)) << link;
        EXPECT_EQ(ReadBytes(target), text) << link;
        EXPECT_EQ(Mode(target), fs::perms(0640)) << link;
    }
    EXPECT_EQ(fs::read_symlink(folder / "relative.mpc"), "real/a.mpc");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), {}), 1);
}

// A link whose file is missing: the file is made where the link points and
// the link is kept.
TEST(ReplaceContents, DanglingLinkGetsItsFile)
{
    TempFolder folder;
    fs::create_symlink("target.mpc", folder / "link.mpc");
    ASSERT_NO_THROW(ReplaceFileContents(folder / "link.mpc", kNewText));
    EXPECT_TRUE(fs::is_symlink(folder / "link.mpc"));
    EXPECT_EQ(ReadBytes(folder / "target.mpc"), kNewText);
}

// A write that stops part-way: a child process saves under a file-size limit
// smaller than the text and reports the error number through a pipe. The
// in-place rewrite of a hard-linked file fails as early, when it reserves.
TEST(ReplaceFailure, WriteCutShortUnderAFileSizeLimit)
{
    static const struct {
        const char* what;
        TempFile kind;
        bool linked;
    } cases[] = {
        { "unnamed new file", TempFile::Unnamed, false },
        { "named new file", TempFile::Named, false },
        { "hard-linked file rewritten in place", TempFile::Unnamed, true },
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const auto file = folder / "a.mpc";
        const std::string bytes = kOldText;
        WriteBytes(file, bytes);
        if (c.linked)
            fs::create_hard_link(file, folder / "b.mpc");
        const std::string text = kNewText + std::string(700, ' ');

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::close(fds[0]);
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { 500, 500 };
            int number = 0;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                number = -1;
            } else {
                try {
                    ReplaceFileContents(file, text, c.kind);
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
        ASSERT_EQ(n, static_cast<ssize_t>(sizeof number)) << c.what;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
        EXPECT_EQ(number, Err::DiskFull) << c.what;
        EXPECT_EQ(ReadBytes(file), bytes) << c.what;
        EXPECT_EQ(EntryCount(folder.path()), c.linked ? 2u : 1u) << c.what;

        // Without the limit the same save goes through.
        ASSERT_NO_THROW(ReplaceFileContents(file, text, c.kind)) << c.what;
        EXPECT_EQ(ReadBytes(file), text) << c.what;
        if (c.linked) {
            EXPECT_EQ(ReadBytes(folder / "b.mpc"), text) << c.what;
        }
    }
}

TEST(ReplaceFailure, FullFileSystem)
{
    for (const TempFile kind : kTempFiles) {
        TempFolder folder;
        const Mount mount(folder.path());
        if (!mount.mounted())
            GTEST_SKIP() << "mounting a tmpfs is not allowed here";
        const auto file = folder / "a.mpc";
        const std::string bytes = kOldText;
        WriteBytes(file, bytes);
        Fill(folder.path());
        EXPECT_EQ(ErrorOf([&] { ReplaceFileContents(file, kNewText, kind); }), Err::DiskFull)
            << KindName(kind);
        EXPECT_EQ(ReadBytes(file), bytes) << KindName(kind);
        EXPECT_EQ(EntryCount(folder.path()), 2u) << KindName(kind);

        fs::remove(folder / "filler");
        ASSERT_NO_THROW(ReplaceFileContents(file, kNewText, kind)) << KindName(kind);
        EXPECT_EQ(ReadBytes(file), kNewText) << KindName(kind);
    }
}

// The in-place rewrite reserves the room first: with the disk full, a text
// that needs more blocks fails before the file's bytes or size change.
TEST(ReplaceFailure, FullFileSystemWithAHardLinkedFile)
{
    TempFolder folder;
    const Mount mount(folder.path());
    if (!mount.mounted())
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    const auto file = folder / "a.mpc";
    const std::string bytes = kOldText;
    WriteBytes(file, bytes);
    fs::create_hard_link(file, folder / "b.mpc");
    Fill(folder.path());
    const std::string big = "version 1\n" + std::string(3 * 4096, 'x');
    ASSERT_NO_THROW(ReplaceFileContents(file, kNewText));
    const std::string saved = ReadBytes(file);
    EXPECT_EQ(ErrorOf([&] { ReplaceFileContents(file, big); }), Err::DiskFull);
    EXPECT_EQ(ReadBytes(file), saved);
    EXPECT_EQ(ReadBytes(folder / "b.mpc"), saved);
    EXPECT_EQ(fs::file_size(file), saved.size());
    EXPECT_EQ(EntryCount(folder.path()), 3u);

    fs::remove(folder / "filler");
    ASSERT_NO_THROW(ReplaceFileContents(file, big));
    EXPECT_EQ(ReadBytes(folder / "b.mpc"), big);
}

TEST(ReplaceIdentity, KeepsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    TempFolder folder;
    const auto file = folder / "a.mpc";
    for (const TempFile kind : kTempFiles) {
        WriteBytes(file, kOldText);
        ASSERT_EQ(::chown(file.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
        // The set-group bit, which a change of owner drops, stays too.
        fs::permissions(file, fs::perms(02664));
        ASSERT_NO_THROW(ReplaceFileContents(file, kNewText, kind));
        const struct stat st = Stat(file);
        EXPECT_EQ(st.st_uid, kUnprivilegedId) << KindName(kind);
        EXPECT_EQ(st.st_gid, kUnprivilegedId) << KindName(kind);
        EXPECT_EQ(st.st_mode & 07777, 02664u) << KindName(kind);
        EXPECT_EQ(ReadBytes(file), kNewText);
    }
}

TEST(ReplaceIdentity, KeepsExtendedAttributesAndTheAcl)
{
    TempFolder folder;
    const auto file = folder / "a.mpc";
    WriteBytes(file, kOldText);
    static constexpr std::string_view kOrigin("made by\0hand", 12);
    if (::setxattr(file.c_str(), "user.strevane.origin", kOrigin.data(), kOrigin.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes: " << std::strerror(errno);
    ASSERT_EQ(::setxattr(file.c_str(), "user.strevane.empty", "", 0, 0), 0);
    const bool acl = RunProgram({ "setfacl", "-m", "u:65534:rw,g:65534:r", file.string() }) == 0;
    if (acl) {
        ASSERT_EQ(Attributes(file).count("system.posix_acl_access"), 1u);
    } else {
        std::cout << "setfacl is missing or failed: the ACL is not tried\n";
    }
    const auto attributes = Attributes(file);
    const fs::perms mode = Mode(file);
    for (const TempFile kind : kTempFiles) {
        ASSERT_NO_THROW(ReplaceFileContents(file, kNewText, kind));
        EXPECT_EQ(Attributes(file), attributes) << KindName(kind);
        EXPECT_EQ(Mode(file), mode) << KindName(kind);
        EXPECT_EQ(ReadBytes(file), kNewText);
    }
}

TEST(ReplaceInPlace, HardLinksKeepTheirFile)
{
    TempFolder folder;
    fs::create_directory(folder / "other");
    const auto file = folder / "a.mpc";
    WriteBytes(file, kOldText);
    fs::permissions(file, fs::perms(0640));
    fs::create_hard_link(file, folder / "b.mpc");
    fs::create_hard_link(file, folder / "other" / "c.mpc");
    const ino_t inode = Stat(file).st_ino;
    // Longer, then shorter: the end of the old text must not survive.
    for (const std::size_t more : { 2000, 0 }) {
        const std::string text = kNewText + std::string(more, ' ');
        ASSERT_NO_THROW(ReplaceFileContents(file, text)) << more;
        for (const fs::path& name : { file, folder / "b.mpc", folder / "other" / "c.mpc" }) {
            EXPECT_EQ(Stat(name).st_ino, inode) << name;
            EXPECT_EQ(ReadBytes(name), text) << name;
        }
        EXPECT_EQ(Stat(file).st_nlink, 3u);
        EXPECT_EQ(Mode(file), fs::perms(0640));
        EXPECT_EQ(EntryCount(folder.path()), 3u);
    }
}

// The calls a save makes on the files of its folder, as strace shows them
// with paths for descriptors (-y): the name and the calls' own paths relative
// to the folder, "#" for an unnamed file, "fd" for the /proc path of one, the
// random part of a new file's name as XXXXXX. Failed calls are left out.
std::vector<std::string> TracedCalls(const fs::path& log, const fs::path& folder)
{
    static const std::regex call(R"(^(?:\d+ +)?(\w+)\((.*)\) += (-?\d+))");
    static const std::regex token(R"(<([^>]*)>|"([^"]*)\")");
    static const std::regex random(R"(strevane-save-[A-Za-z0-9]{6})");
    const std::string inFolder = folder.string() + "/";
    std::vector<std::string> calls;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (line.find(folder.string()) == std::string::npos || !std::regex_search(line, m, call)
            || m[3].str().front() == '-')
            continue;
        const std::string syscall = m[1];
        std::string name = syscall.starts_with("rename") ? "rename" : syscall;
        const std::string args = m[2];
        for (auto t = std::sregex_iterator(args.begin(), args.end(), token);
             t != std::sregex_iterator(); ++t) {
            std::string path = (*t)[1].matched ? (*t)[1].str() : (*t)[2].str();
            if (path == folder.string())
                path = ".";
            else if (path.starts_with(inFolder))
                path = path.substr(inFolder.size());
            else if (path.starts_with("/proc/self/fd/"))
                path = "fd";
            else if (path.starts_with("/") || ((*t)[2].matched && syscall == "pwrite64"))
                continue;
            if (path.empty())
                continue;
            if (path.starts_with("#"))
                path = "#";
            name += " " + std::regex_replace(path, random, "strevane-save-XXXXXX");
        }
        calls.push_back(name);
    }
    return calls;
}

// Whether wanted occur in calls in their order, with other calls between.
bool InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& wanted)
{
    auto at = calls.begin();
    for (const std::string& call : wanted) {
        at = std::find(at, calls.end(), call);
        if (at == calls.end())
            return false;
        ++at;
    }
    return true;
}

// Run under strace, this test saves the file that its parent names.
constexpr const char* kTracedFileVar = "STREVANE_TRACED_SAVE";
constexpr const char* kTracedKindVar = "STREVANE_TRACED_KIND";

TEST(ReplaceDurability, NewFileFlushedThenRenamedThenTheFolderFlushed)
{
    if (const char* traced = std::getenv(kTracedFileVar)) {
        const bool named = std::string_view(std::getenv(kTracedKindVar)) == "named";
        ReplaceFileContents(traced, kNewText, named ? TempFile::Named : TempFile::Unnamed);
        return;
    }
    TempFolder folder;
    if (!CanTrace(folder.path()))
        GTEST_SKIP() << "strace is missing or may not trace here";
    const ThisTest self;

    // What matters is the order: the new bytes flushed before they take the
    // old ones' place, and that place flushed after.
    const std::vector<std::string> replaced { "pwrite64 #", "fsync #",
        "linkat # . a.mpc.strevane-save-XXXXXX", "rename . a.mpc.strevane-save-XXXXXX . a.mpc",
        "fsync ." };
    const std::vector<std::string> replacedNamed { "pwrite64 a.mpc.strevane-save-XXXXXX",
        "fsync a.mpc.strevane-save-XXXXXX", "rename . a.mpc.strevane-save-XXXXXX . a.mpc",
        "fsync ." };
    // Where the changed bytes span more than one sector, a whole copy is
    // flushed beside it and named before the file's bytes change; a line of
    // spaces fills what the old text had beyond the new one, and the file is
    // cut only once that is on disk. Within one sector, which a disk writes
    // whole, there is no copy.
    const std::vector<std::string> inPlace { "pwrite64 #", "fsync #",
        "linkat # . a.mpc.strevane-save-XXXXXX", "fsync .", "pwrite64 a.mpc", "fsync a.mpc",
        "ftruncate a.mpc" };
    const std::vector<std::string> inPlaceInOneSector { "pwrite64 a.mpc", "fsync a.mpc",
        "ftruncate a.mpc" };
    const std::string overTwoSectors = kNewText + std::string(600, 'x') + "\n";
    const struct {
        const char* what;
        const char* kind;
        bool linked;
        const std::string& old;
        const std::vector<std::string>& calls;
    } cases[] = {
        { "replace, unnamed new file", "unnamed", false, kOldText, replaced },
        { "replace, named new file", "named", false, kOldText, replacedNamed },
        { "hard-linked file rewritten in place, over two sectors", "unnamed", true, overTwoSectors,
            inPlace },
        { "hard-linked file rewritten in place, within one sector", "unnamed", true, kOldText,
            inPlaceInOneSector },
    };
    for (const auto& c : cases) {
        const auto file = folder / "a.mpc";
        fs::remove(folder / "b.mpc");
        WriteBytes(file, c.old);
        if (c.linked)
            fs::create_hard_link(file, folder / "b.mpc");
        const ScopedEnv tracedFile(kTracedFileVar, file);
        const ScopedEnv tracedKind(kTracedKindVar, c.kind);
        const auto log = folder / "strace.log";
        ASSERT_EQ(RunProgram({ "strace", "-f", "-y", "-qq", "-o", log.string(), "-e",
                      "trace=fchmod,pwrite64,fsync,fdatasync,linkat,?rename,?renameat,"
                      "renameat2,fallocate,ftruncate",
                      self.program, self.filter }),
            0)
            << c.what;
        const std::vector<std::string> calls = TracedCalls(log, folder.path());
        EXPECT_TRUE(InOrder(calls, c.calls)) << c.what << ": " << ::testing::PrintToString(calls);
        if (&c.calls == &inPlaceInOneSector) {
            EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& call) { return call.starts_with("linkat"); }),
                0)
                << c.what << ": a copy was made";
        }
        EXPECT_EQ(ReadBytes(file), kNewText) << c.what;
        fs::remove(log);
    }
}

// A rewrite in place writes only from the first byte that changes to the
// last: a change of one level of a character file stays within the disk
// sector that holds it, which a power cut leaves old or new.
TEST(ReplaceInPlace, WritesOnlyTheBytesThatChange)
{
    std::string before = kOldText;
    for (int i = 0; i < 20; ++i)
        before += "bin: " + std::to_string(20 + i) + " value: 0.000000\n";
    std::string after = before;
    const std::size_t level = before.find("bin: 27 value: 0") + 15;
    after[level] = '3';
    if (const char* traced = std::getenv(kTracedFileVar)) {
        ReplaceFileContents(traced, after);
        return;
    }
    TempFolder folder;
    if (!CanTrace(folder.path()))
        GTEST_SKIP() << "strace is missing or may not trace here";
    const ThisTest self;
    const auto file = folder / "a.mpc";
    WriteBytes(file, before);
    fs::create_hard_link(file, folder / "b.mpc");
    const ScopedEnv tracedFile(kTracedFileVar, file);
    const auto log = folder / "strace.log";
    ASSERT_EQ(RunProgram({ "strace", "-f", "-y", "-qq", "-o", log.string(), "-e",
                  "trace=pwrite64,write", self.program, self.filter }),
        0);
    EXPECT_EQ(ReadBytes(file), after);
    // The writes to the file itself, not to the copy beside it.
    std::vector<std::string> writes;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.find(file.string() + ">,") != std::string::npos)
            writes.push_back(line.substr(line.find_first_not_of("0123456789 ")));
    }
    ASSERT_EQ(writes.size(), 1u) << ::testing::PrintToString(writes);
    EXPECT_TRUE(writes[0].starts_with("pwrite64("));
    EXPECT_NE(writes[0].find(", \"3\", 1, " + std::to_string(level) + ")"), std::string::npos)
        << writes[0];
}

// The replace stopped by a SIGKILL at each of its system calls in turn (strace
// injects the signal at the Nth call of one kind), for the rename and for
// both in-place paths, with a text that shrinks and one that grows. After
// each stop the file holds the old text or the new one whole (the new one
// perhaps followed by line feeds where the old was longer), and whatever is
// left beside it is a whole copy of the new one.
TEST(ReplaceDurability, KilledAtEachSystemCallInTurn)
{
    constexpr const char* kTextVar = "STREVANE_TRACED_TEXT";
    std::string grown = kOldText;
    for (int i = 0; i < 30; ++i)
        grown += "line " + std::to_string(i) + " of the grown text\n";
    if (const char* traced = std::getenv(kTracedFileVar)) {
        const bool grow = std::string_view(std::getenv(kTextVar)) == "grow";
        ReplaceFileContents(traced, grow ? grown : kNewText);
        return;
    }
    TempFolder folder;
    if (!CanTrace(folder.path()))
        GTEST_SKIP() << "strace is missing or may not trace here";
    const ThisTest self;
    static const char* const calls[] = { "fchown", "fchmod", "fsetxattr", "fallocate", "pwrite64",
        "fsync", "linkat", "renameat2", "rename", "ftruncate", "unlinkat" };

    int stops = 0;
    int torn = 0;
    for (const char* linked : { "renamed", "linked" }) {
        for (const char* change : { "shrink", "grow" }) {
            const std::string after = std::string_view(change) == "grow" ? grown : kNewText;
            const ScopedEnv text(kTextVar, change);
            for (const char* call : calls) {
                for (int n = 1;; ++n) {
                    const auto file = folder / "a.mpc";
                    for (const auto& entry : fs::directory_iterator(folder.path()))
                        fs::remove(entry.path());
                    WriteBytes(file, kOldText);
                    if (std::string_view(linked) == "linked")
                        fs::create_hard_link(file, folder / "b.mpc");
                    const ScopedEnv tracedFile(kTracedFileVar, file);
                    const int status = RunProgram({ "strace", "-f", "-qq", "-o", "/dev/null", "-e",
                        std::string("trace=") + call, "-e",
                        std::string("inject=") + call + ":signal=KILL:when=" + std::to_string(n),
                        self.program, self.filter });
                    const std::string bytes = ReadBytes(file);
                    const std::string what = std::string(linked) + ", " + change + ", killed at "
                        + call + " #" + std::to_string(n);
                    if (bytes != kOldText && !IsWhole(bytes, after)) {
                        ++torn;
                        ADD_FAILURE() << what << ": the file holds a mix";
                    }
                    for (const auto& entry : fs::directory_iterator(folder.path())) {
                        const std::string name = entry.path().filename().string();
                        if (name == "a.mpc" || name == "b.mpc")
                            continue;
                        EXPECT_EQ(ReadBytes(entry.path()), after) << what << ": " << name;
                    }
                    // The call was never made an Nth time: the replace ran to its end.
                    if (status == 0) {
                        EXPECT_TRUE(IsWhole(bytes, after)) << what;
                        break;
                    }
                    ++stops;
                }
            }
        }
    }
    std::cout << "stopped at " << stops << " system calls, torn " << torn << '\n';
    EXPECT_GT(stops, 10);
}

// What a run of kills left behind.
struct Kills {
    int kills = 0;
    int torn = 0;
    long saves = 0;
    int leftovers = 0;
    int partLeftovers = 0;
};

// A child replaces file with the two texts in turn, on and on, and is killed
// at a random moment, again and again. Each time, the file must hold one
// text or the other whole, with its mode (a text rewritten in place may be
// followed by the line feeds that stand where a longer old text was, until
// the file is cut); a new file left beside it must be a copy of one (whole,
// unless the file system has no unnamed files, when it may be named while
// written).
Kills KillReplaces(const fs::path& file, const std::string (&texts)[2], TempFile kind, int kills)
{
    constexpr int kMaxDelayMicroseconds = 3000;
    const fs::perms mode = Mode(file);
    auto* saves = static_cast<std::atomic<long>*>(::mmap(nullptr, sizeof(std::atomic<long>),
        PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(saves, MAP_FAILED);
    new (saves) std::atomic<long>(0);
    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<int> delay(0, kMaxDelayMicroseconds);
    const auto isOneOf = [&](const std::string& bytes, bool part) {
        for (const auto& text : texts) {
            if (IsWhole(bytes, text) || (part && text.starts_with(bytes)))
                return true;
        }
        return false;
    };

    Kills tally;
    for (int round = 0; round < kills; ++round) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1)
                ::_exit(3);
            try {
                for (long n = 0;; ++n) {
                    ReplaceFileContents(file, texts[(n + 1) % 2], kind);
                    ++*saves;
                }
            } catch (...) {
                ::_exit(2);
            }
        }
        ::close(ready[1]);
        char go = 0;
        EXPECT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the replacing child stopped by itself, status " << status;
        ++tally.kills;

        if (!isOneOf(ReadBytes(file), false) || Mode(file) != mode)
            ++tally.torn;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            if (entry.path() == file || entry.path().filename() == "b.mpc")
                continue;
            const std::string name = entry.path().filename().string();
            ++tally.leftovers;
            EXPECT_TRUE(name.starts_with(file.filename().string() + std::string(kTempInfix)))
                << name;
            const std::string bytes = ReadBytes(entry.path());
            if (!isOneOf(bytes, false)) {
                ++tally.partLeftovers;
                EXPECT_EQ(kind, TempFile::Named) << "a part-written file was named " << name;
                EXPECT_TRUE(isOneOf(bytes, true)) << name << " holds no part of either text";
            }
            fs::remove(entry.path());
        }
    }
    tally.saves = saves->load();
    ::munmap(saves, sizeof(std::atomic<long>));
    return tally;
}

// Every way a file is replaced, each with a text that grows and one that
// shrinks: the rename of a whole new file (made unnamed, or named where a
// file system has no unnamed files), and the rewrite in place of a file with
// two hard links or in a folder this user may not write to. A character file
// is one page: the in-place texts are too.
TEST(ReplaceKill, KilledReplacesLeaveTheOldTextOrTheNew)
{
    std::string longText = kNewText;
    for (int i = 0; i < 200; ++i)
        longText += "line " + std::to_string(i) + " of the long text\n";
    std::string pageText = kNewText;
    for (int i = 0; i < 60; ++i)
        pageText += "line " + std::to_string(i) + " of a page\n";
    ASSERT_LT(pageText.size(), 4096u);
    enum class Path { Rename, HardLink, ReadOnlyFolder };
    const struct {
        const char* what;
        Path path;
        TempFile kind;
        const std::string& big;
        int kills;
    } cases[] = {
        { "rename, unnamed new file", Path::Rename, TempFile::Unnamed, longText, 200 },
        { "rename, named new file", Path::Rename, TempFile::Named, longText, 100 },
        { "in place, two hard links", Path::HardLink, TempFile::Unnamed, pageText, 150 },
        { "in place, folder 0555", Path::ReadOnlyFolder, TempFile::Unnamed, pageText, 150 },
    };
    for (const auto& c : cases) {
        TempFolder folder;
        fs::permissions(folder.path(), fs::perms::others_exec, fs::perm_options::add);
        const fs::path player = folder / "player";
        fs::create_directory(player);
        const fs::path file = player / "kyle.mpc";
        const std::string texts[] = { kOldText, c.big };
        WriteBytes(file, texts[0]);
        fs::permissions(file, fs::perms(0640));
        if (c.path == Path::HardLink)
            fs::create_hard_link(file, player / "b.mpc");
        if (c.path != Path::ReadOnlyFolder) {
            const Kills k = KillReplaces(file, texts, c.kind, c.kills);
            std::cout << c.what << ": kills " << k.kills << ", replaces " << k.saves << ", torn "
                      << k.torn << ", new files left " << k.leftovers << " (part-written "
                      << k.partLeftovers << ")\n";
            EXPECT_EQ(k.kills, c.kills) << c.what;
            EXPECT_EQ(k.torn, 0) << c.what;
            continue;
        }
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(player.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
            ASSERT_EQ(::chown(file.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
        }
        fs::permissions(player, fs::perms(0555));
        RunUnprivileged([&] {
            const Kills k = KillReplaces(file, texts, c.kind, c.kills);
            std::cout << c.what << ": kills " << k.kills << ", replaces " << k.saves << ", torn "
                      << k.torn << ", new files left " << k.leftovers << "\n";
            EXPECT_EQ(k.kills, c.kills) << c.what;
            EXPECT_EQ(k.torn, 0) << c.what;
        });
        fs::permissions(player, fs::perms(0755));
    }
}

// A rewrite in place of a file many pages long, killed while it writes: the
// write goes front to back, and the kill comes once its first byte is on the
// file and before its last. Whatever the kill, the file ends up holding the
// old text or the new one (with the line feeds over the old tail, until the
// file is cut), never a mix; a copy left beside it is whole.
struct LongKills {
    int rounds = 0;
    int duringTheWrite = 0; // the kill came before the write's last byte
    int torn = 0;
};

// At least rounds kills, and more until one has come during the write, as a
// loaded machine may let the write end before the kill; 50 at most.
LongKills KillLongRewrites(const fs::path& file, const std::string& old, int rounds)
{
    // Orphans of this process come back to it, so that it can wait for a
    // write that outlives its killed parent.
    EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::size_t firstChange = 11; // where the line of spaces after kNewText begins
    EXPECT_NE(old[firstChange], ' ');
    LongKills tally;
    constexpr int kMostRounds = 50;
    for (int round = 0; round < kMostRounds && (round < rounds || tally.duringTheWrite == 0);
         ++round) {
        WriteBytes(file, old);
        std::fflush(nullptr);
        const pid_t saver = ::fork();
        if (saver == 0) {
            try {
                ReplaceFileContents(file, kNewText);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        char first = 0;
        char last = 0;
        const auto lastAt = static_cast<off_t>(old.size() - 1);
        for (;;) {
            if (::pread(fd, &first, 1, firstChange) == 1 && first == ' ')
                break;
            if (::waitpid(saver, nullptr, WNOHANG) == saver)
                break;
        }
        const bool lastStillOld = ::pread(fd, &last, 1, lastAt) == 1 && last == old.back();
        ::kill(saver, SIGKILL);
        ::close(fd);
        ::waitpid(saver, nullptr, 0);
        // The write that goes on without it.
        while (::waitpid(-1, nullptr, 0) > 0) { }
        ++tally.rounds;
        if (first == ' ' && lastStillOld)
            ++tally.duringTheWrite;
        const std::string bytes = ReadBytes(file);
        const bool whole = bytes == old || IsWhole(bytes, kNewText);
        if (!whole)
            ++tally.torn;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (entry.path() == file || name == "b.mpc")
                continue;
            EXPECT_EQ(ReadBytes(entry.path()), kNewText) << name;
            fs::remove(entry.path());
        }
    }
    EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
    return tally;
}

TEST(ReplaceKill, KilledRewritesOfALongFileLeaveTheOldTextOrTheNew)
{
    // 32 MiB beyond the text, none of it line feeds.
    const std::string old = kOldText + std::string(std::size_t { 32 } << 20, 'x') + "\n";
    constexpr int kRounds = 6;
    for (const bool linked : { true, false }) {
        const char* what = linked ? "two hard links" : "folder 0555";
        TempFolder folder;
        fs::permissions(folder.path(), fs::perms::others_exec, fs::perm_options::add);
        const fs::path player = folder / "player";
        fs::create_directory(player);
        const fs::path file = player / "kyle.mpc";
        WriteBytes(file, old);
        if (linked)
            fs::create_hard_link(file, player / "b.mpc");
        if (!linked && ::geteuid() == 0) {
            ASSERT_EQ(::chown(player.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
            ASSERT_EQ(::chown(file.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
        }
        if (!linked)
            fs::permissions(player, fs::perms(0555));
        const auto run = [&] {
            const LongKills k = KillLongRewrites(file, old, kRounds);
            std::cout << what << ": kills " << k.rounds << ", during the write " << k.duringTheWrite
                      << ", torn " << k.torn << '\n';
            EXPECT_EQ(k.torn, 0) << what;
            EXPECT_GT(k.duringTheWrite, 0) << what << ": no kill came during the write";
        };
        if (linked)
            run();
        else
            RunUnprivileged(run);
        fs::permissions(player, fs::perms(0755));
    }
}

} // namespace
