// The process of its own that makes a long rewrite in place: what it keeps
// of the program (only the file: no other descriptor, no signal handler),
// what happens when it is killed (by its pid or its session: the program
// makes the change itself), when none can be made (a process limit reached),
// and when the program ignores SIGCHLD or reaps every child it has. Each
// case is a saver, a forked process that stands for the editor, with
// descriptors and signal handlers of its own.
#include "runtime/replace_file.h"

#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "runtime/error.h"
#include "runtime/test_special_files.h"
#include "runtime/test_support.h"
#include "runtime/test_unprivileged.h"

namespace fs = std::filesystem;

namespace {

// The old file: two lines that a reader takes, then 32 MiB of a third line,
// which a rewrite turns into spaces; and the new text, two lines shorter.
const std::string kHead = "version 1\r\nthe old text\r\n";
constexpr std::size_t kHeadLines = 2;
const std::string kNewText = "version 1\r\n";

const std::string& LongOld()
{
    static const std::string old = kHead + std::string(std::size_t { 32 } << 20, 'x') + "\n";
    return old;
}

// The two ways a file is rewritten in place: it has a second hard link, or
// its folder takes no new file (mode 0555; the case runs as a user without
// privileges).
enum class InPlace { HardLink, ReadOnlyFolder };

const char* Name(InPlace way)
{
    return way == InPlace::HardLink ? "two hard links" : "folder 0555";
}

// Runs body, as a user without privileges (whom a process limit binds),
// with the file player/kyle.mpc holding old, rewritten in place the given
// way; afterwards the folder holds nothing else.
void WithFileInPlace(InPlace way, const std::string& old, const std::function<void(fs::path)>& body)
{
    TempFolder folder;
    fs::permissions(folder.path(), fs::perms::others_exec, fs::perm_options::add);
    const fs::path player = folder / "player";
    fs::create_directory(player);
    const fs::path file = WriteBytes(player / "kyle.mpc", old);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(player.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
        ASSERT_EQ(::chown(file.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    }
    if (way == InPlace::HardLink)
        fs::create_hard_link(file, folder / "link.mpc");
    else
        fs::permissions(player, fs::perms(0555));
    RunUnprivileged([&] { body(file); });
    fs::permissions(player, fs::perms(0755));
    EXPECT_EQ(EntryCount(player), 1u) << Name(way);
}

// What a saver's replace came to: 0 when it returned, else its error's
// number and kind.
struct Report {
    int number = -1; // -1: the saver ended without a report
    FileLeft left = FileLeft::AsItWas;
    bool noWriter = false;
};

void IgnoreIt(int) { }

// A forked process that stands for the editor: it holds other descriptors
// open (a pipe to its parent, /dev/null) and handles SIGTERM and SIGUSR1
// itself, does what prepare says to itself, then replaces file with text.
class Saver {
public:
    Saver(const fs::path& file, const std::string& text, const std::function<void()>& prepare = {})
    {
        int report[2];
        EXPECT_EQ(::pipe(report), 0);
        std::fflush(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(report[0]);
            [[maybe_unused]] const int spare = ::open("/dev/null", O_RDONLY);
            for (const int signal : { SIGTERM, SIGUSR1 })
                std::signal(signal, IgnoreIt);
            if (prepare)
                prepare();
            Report r;
            try {
                ReplaceFileContents(file, text, kHeadLines);
                r.number = 0;
            } catch (const NoWriterError& e) {
                r = { e.number(), FileLeft::AsItWas, true };
            } catch (const ReplaceError& e) {
                r = { e.number(), e.left() };
            } catch (const RuntimeError& e) {
                r = { e.number() };
            }
            const bool sent = ::write(report[1], &r, sizeof r) == sizeof r;
            ::_exit(sent ? 0 : 1);
        }
        ::close(report[1]);
        m_report = report[0];
    }
    ~Saver() { finish(); }
    Saver(const Saver&) = delete;
    Saver& operator=(const Saver&) = delete;

    pid_t pid() const { return m_pid; }

    // Whether it has ended, without waiting for it.
    bool ended() const
    {
        siginfo_t info {};
        return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
            && info.si_pid == m_pid;
    }

    // Waits for it and gives its report.
    Report finish()
    {
        if (m_report >= 0) {
            Report r;
            if (::read(m_report, &m_result, sizeof m_result) != sizeof m_result)
                m_result = r;
            ::close(m_report);
            m_report = -1;
            ::waitpid(m_pid, nullptr, 0);
        }
        return m_result;
    }

private:
    pid_t m_pid = -1;
    int m_report = -1;
    Report m_result;
};

// The fields of /proc/<pid>/stat after its command's name: state, parent,
// process group, session, ...
std::vector<std::string> StatFields(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string all((std::istreambuf_iterator<char>(stat)), {});
    const auto close = all.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos)
        return fields;
    std::istringstream rest(all.substr(close + 1));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

// A child of parent, once it has one: looked for first among the pids that
// came right after the parent's, where a new process's usually is.
std::optional<pid_t> ChildOf(pid_t parent)
{
    const auto isChild = [&](pid_t pid) {
        const std::vector<std::string> fields = StatFields(pid);
        return fields.size() > 1 && fields[1] == std::to_string(parent);
    };
    for (pid_t pid = parent + 1; pid < parent + 256; ++pid) {
        if (isChild(pid))
            return pid;
    }
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos && isChild(std::stoi(name)))
            return std::stoi(name);
    }
    return std::nullopt;
}

// A line of /proc/<pid>/status that is a signal mask, as a number.
std::uint64_t SignalMask(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":"))
            return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    }
    return ~std::uint64_t { 0 };
}

std::uint64_t Bit(int signal)
{
    return std::uint64_t { 1 } << (signal - 1);
}

// What the writer of a stopped rewrite keeps of the program; empty when it
// keeps nothing it should not.
std::string Unclean(pid_t writer, const fs::path& file)
{
    std::string unclean;
    const fs::path fds = "/proc/" + std::to_string(writer) + "/fd";
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator(fds, ec)) {
        const fs::path target = fs::read_symlink(fd.path(), ec);
        if (target != fs::weakly_canonical(file))
            unclean
                += " descriptor " + fd.path().filename().string() + " (" + target.string() + ")";
    }
    if (ec)
        unclean += " descriptors that cannot be listed: " + ec.message();
    if (const std::uint64_t caught = SignalMask(writer, "SigCgt"); caught != 0)
        unclean += " handlers for the signals " + std::to_string(caught);
    const std::uint64_t ends = Bit(SIGTERM) | Bit(SIGINT) | Bit(SIGHUP) | Bit(SIGPIPE);
    if ((SignalMask(writer, "SigIgn") & ends) != ends)
        unclean += " SIGTERM, SIGINT, SIGHUP or SIGPIPE not ignored";
    if (SignalMask(writer, "SigBlk") != 0)
        unclean += " signals blocked";
    const std::vector<std::string> fields = StatFields(writer);
    if (fields.size() < 4 || fields[3] != std::to_string(writer))
        unclean += " no session of its own";
    return unclean;
}

// A killed writer: the saver's rewrite is stopped once its writer has begun
// (the first byte past the lines a reader takes has changed) and before it
// ends, the writer is looked at, then killed by its pid or by its process
// group, which is its session.
struct KilledWriters {
    int rounds = 0;
    int duringTheWrite = 0; // stopped before the last byte was written
    int unclean = 0;
    int wrongReports = 0; // the saver's report does not say what the file holds
    int notNew = 0;
};

// At least rounds rounds, and more until one writer has been stopped during
// its write, as a loaded machine may let the writer finish before it is
// looked at; 50 rounds at most.
KilledWriters KillWriters(const fs::path& file, bool bySession, int rounds)
{
    // A user who has just become another may look at the processes it
    // starts only once it says so.
    EXPECT_EQ(::prctl(PR_SET_DUMPABLE, 1), 0);
    const std::string& old = LongOld();
    const auto turn = static_cast<off_t>(kHead.size());
    const auto lastChange = static_cast<off_t>(old.size() - 2);
    KilledWriters tally;
    constexpr int kMostRounds = 50;
    for (int round = 0; round < kMostRounds && (round < rounds || tally.duringTheWrite == 0);
         ++round) {
        WriteBytes(file, old);
        Saver saver(file, kNewText);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        char at = 0;
        std::optional<pid_t> writer;
        for (;;) {
            if (::pread(fd, &at, 1, turn) == 1 && at == ' ' && (writer = ChildOf(saver.pid())))
                break;
            if (saver.ended())
                break;
        }
        char last = 0;
        if (writer) {
            ::kill(*writer, SIGSTOP);
            if (::pread(fd, &last, 1, lastChange) == 1 && last == 'x')
                ++tally.duringTheWrite;
            if (const std::string unclean = Unclean(*writer, file); !unclean.empty()) {
                ++tally.unclean;
                ADD_FAILURE() << "the writer keeps" << unclean;
            }
            ::kill(bySession ? -*writer : *writer, SIGKILL);
        }
        ::close(fd);
        const Report report = saver.finish();
        ++tally.rounds;
        const bool isNew = ReadBytes(file) == kNewText;
        if (!isNew)
            ++tally.notNew;
        if ((report.number == 0) != isNew)
            ++tally.wrongReports;
    }
    return tally;
}

TEST(ReplaceWriter, KeepsOnlyTheFileAndWhenKilledTheProgramFinishesTheChange)
{
    constexpr int kRounds = 4;
    for (const InPlace way : { InPlace::HardLink, InPlace::ReadOnlyFolder }) {
        WithFileInPlace(way, LongOld(), [&](const fs::path& file) {
            for (const bool bySession : { false, true }) {
                const KilledWriters k = KillWriters(file, bySession, kRounds);
                const char* how = bySession ? "its session" : "its pid";
                std::cout << Name(way) << ", writers killed by " << how << ": " << k.rounds
                          << ", during the write " << k.duringTheWrite << ", unclean " << k.unclean
                          << ", files not new " << k.notNew << ", wrong reports " << k.wrongReports
                          << '\n';
                EXPECT_EQ(k.unclean, 0) << Name(way) << ", " << how;
                EXPECT_EQ(k.notNew, 0) << Name(way) << ", " << how;
                EXPECT_EQ(k.wrongReports, 0) << Name(way) << ", " << how;
                EXPECT_GT(k.duringTheWrite, 0)
                    << Name(way) << ", " << how << ": no writer was stopped during its write";
            }
        });
    }
}

// With no process to be had, the change whose first lines turn in one write
// is made by the program itself; one that would need a writer to be safe is
// refused, and the file and its folder are as they were.
TEST(ReplaceWriter, NoneToBeHadIsMadeHereOrRefused)
{
    // More than a page of first lines, which change from their first byte.
    const std::string longHead = "version 1\r\n" + std::string(6000, 'h') + "\r\n";
    const std::string longHeadOld = longHead + std::string(std::size_t { 1 } << 20, 'x') + "\n";
    const std::string longHeadNew = "version 2\r\n" + std::string(6000, 'n') + "\r\n";
    const auto noProcesses = [] {
        const rlimit none { 0, 0 };
        if (::setrlimit(RLIMIT_NPROC, &none) != 0)
            ::_exit(5);
    };
    for (const InPlace way : { InPlace::HardLink, InPlace::ReadOnlyFolder }) {
        WithFileInPlace(way, LongOld(), [&](const fs::path& file) {
            const Report report = Saver(file, kNewText, noProcesses).finish();
            EXPECT_EQ(report.number, 0) << Name(way);
            EXPECT_EQ(ReadBytes(file), kNewText) << Name(way);
        });
        WithFileInPlace(way, longHeadOld, [&](const fs::path& file) {
            const Report report = Saver(file, longHeadNew, noProcesses).finish();
            EXPECT_TRUE(report.noWriter) << Name(way) << ": " << report.number;
            EXPECT_EQ(report.number, Err::PathFileAccess) << Name(way);
            EXPECT_TRUE(ReadBytes(file) == longHeadOld) << Name(way) << ": the file changed";
        });
    }
}

// Whatever the program does with SIGCHLD, the wait for the writer sees it
// end: ignored (a launcher may leave it so, and exec keeps it), with no
// zombies wanted, or caught by a handler that reaps every child it has.
TEST(ReplaceWriter, ItsEndIsSeenWhateverTheProgramDoesWithSigchld)
{
    static const struct {
        const char* what;
        void (*set)();
    } cases[] = {
        { "SIGCHLD ignored", [] { std::signal(SIGCHLD, SIG_IGN); } },
        { "SA_NOCLDWAIT",
            [] {
                struct sigaction action { };
                action.sa_handler = SIG_DFL;
                action.sa_flags = SA_NOCLDWAIT;
                ::sigaction(SIGCHLD, &action, nullptr);
            } },
        { "a handler that reaps every child",
            [] {
                struct sigaction action { };
                action.sa_handler = [](int) {
                    while (::waitpid(-1, nullptr, WNOHANG) > 0) { }
                };
                ::sigaction(SIGCHLD, &action, nullptr);
            } },
    };
    int wrongReports = 0;
    for (const auto& c : cases) {
        WithFileInPlace(InPlace::HardLink, LongOld(), [&](const fs::path& file) {
            const Report report = Saver(file, kNewText, c.set).finish();
            const bool isNew = ReadBytes(file) == kNewText;
            EXPECT_EQ(report.number, 0) << c.what;
            EXPECT_TRUE(isNew) << c.what;
            wrongReports += (report.number == 0) != isNew;
        });
    }
    std::cout << "saves " << std::size(cases) << ", wrong reports " << wrongReports << '\n';
}

} // namespace
