// Loads and saves beside another program that writes the character file on
// and on, in each of three ways: it empties the file and writes it again in
// three pieces; it writes all of it with one pwrite at offset 0; it writes a
// new file and renames it over the old one. Each writer puts two versions in
// turn, whose heads and levels differ in every line. A load must give the
// levels of one version, never a mix; a save must write only over a file a
// load would take, so that the head it carries over is one version's, whole.
// The counts are the verdict: torn and mixed results, and reports that are
// wrong (a whole version refused, or a save that failed).
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "charfile/load.h"
#include "charfile/save.h"
#include "charfile/test_files.h"
#include "runtime/test_support.h"

using namespace CharFile;
using namespace CharFileTest;
namespace fs = std::filesystem;

namespace {

constexpr Levels kOnes { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };
constexpr Levels kTwos { 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 };
constexpr Levels kThrees { 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3 };

const std::array<std::string, 5> kHeads[2] = {
    { "version 1", "model: ka.3do", "soundclass: ka.snd", "sidemat: saberred0.mat",
        "tipmat: saberred1.mat" },
    { "version 1", "model: kb.3do", "soundclass: kb.snd", "sidemat: saberblu0.mat",
        "tipmat: saberblu1.mat" },
};

// The two versions, as a save writes them, so that a save of either is as
// long as they are and the writer that writes at offset 0 always leaves a
// whole file.
const std::string kVersions[2] = { SavedFile(kHeads[0], kOnes), SavedFile(kHeads[1], kTwos) };

// Lines 0 to 4 of a version, as a save carries them over.
std::string Head(int version)
{
    const std::string& text = kVersions[version];
    std::size_t at = 0;
    for (int line = 0; line < 5; ++line)
        at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

enum class Way { TruncateAndWrite, OnePwrite, NewFileRenamed };

const char* Name(Way way)
{
    switch (way) {
    case Way::TruncateAndWrite:
        return "truncate and write";
    case Way::OnePwrite:
        return "one pwrite at offset 0";
    case Way::NewFileRenamed:
        return "new file renamed";
    }
    return "?";
}

// Another program's writes, on a thread of their own until the object ends.
// Now and then it pauses, so that a read also meets the file at rest.
class ForeignWriter {
public:
    ForeignWriter(const fs::path& file, Way way)
        : m_thread([this, file, way] { run(file, way); })
    {
    }
    ~ForeignWriter()
    {
        m_stop = true;
        m_thread.join();
    }
    ForeignWriter(const ForeignWriter&) = delete;
    ForeignWriter& operator=(const ForeignWriter&) = delete;

    long writes() const { return m_writes; }

private:
    void run(const fs::path& file, Way way)
    {
        const fs::path temp = file.string() + ".writer";
        for (long n = 0; !m_stop; ++n) {
            const std::string& bytes = kVersions[n % 2];
            bool done = false;
            switch (way) {
            case Way::TruncateAndWrite: {
                // In three pieces, the first of which ends within line 1.
                const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                done = fd >= 0;
                for (const auto& [from, to] : { std::pair<std::size_t, std::size_t> { 0, 15 },
                         { 15, bytes.size() / 2 }, { bytes.size() / 2, bytes.size() } }) {
                    done = done
                        && ::write(fd, bytes.data() + from, to - from)
                            == static_cast<ssize_t>(to - from);
                }
                done = ::close(fd) == 0 && done;
                break;
            }
            case Way::OnePwrite: {
                const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
                done = fd >= 0
                    && ::pwrite(fd, bytes.data(), bytes.size(), 0)
                        == static_cast<ssize_t>(bytes.size());
                done = ::close(fd) == 0 && done;
                break;
            }
            case Way::NewFileRenamed: {
                const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                done = fd >= 0
                    && ::write(fd, bytes.data(), bytes.size())
                        == static_cast<ssize_t>(bytes.size());
                done = ::close(fd) == 0 && done && ::rename(temp.c_str(), file.c_str()) == 0;
                break;
            }
            }
            if (!done)
                ++m_failures;
            ++m_writes;
            if (n % 16 == 15)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        EXPECT_EQ(m_failures, 0) << Name(way) << ": the writer could not write";
    }

    std::atomic<bool> m_stop = false;
    std::atomic<long> m_writes = 0;
    long m_failures = 0;
    std::thread m_thread;
};

// The file system in RAM where there is one: each save flushes twice.
std::optional<ScopedEnv> InRam()
{
    if (fs::is_directory("/dev/shm"))
        return std::optional<ScopedEnv>(std::in_place, "TMPDIR", "/dev/shm");
    return std::nullopt;
}

constexpr Way kWays[] = { Way::TruncateAndWrite, Way::OnePwrite, Way::NewFileRenamed };

TEST(ForeignWriters, ALoadGivesTheLevelsOfOneVersion)
{
    constexpr int kLoads = 20000;
    const auto ram = InRam();
    for (const Way way : kWays) {
        TempFolder folder;
        const fs::path file = WriteBytes(folder / "kyle.mpc", kVersions[0]);
        int versions[2] = {};
        int mixed = 0;
        int keptChanging = 0;
        int refused = 0; // a state that the writer passes through, or a wrong report
        int wrongReports = 0;
        const auto start = std::chrono::steady_clock::now();
        long writes = 0;
        {
            const ForeignWriter writer(file, way);
            for (int n = 0; n < kLoads; ++n) {
                const LoadOutcome outcome = LoadLevels(file);
                if (const auto* loaded = std::get_if<Loaded>(&outcome)) {
                    const int version = loaded->levels == kTwos;
                    if ((loaded->levels == kOnes || loaded->levels == kTwos)
                        && loaded->message
                            == "bin: 34 value: " + std::to_string(version + 1) + ".000000\r\n")
                        ++versions[version];
                    else
                        ++mixed;
                    continue;
                }
                const Rejected& rejected = std::get<Rejected>(outcome);
                if (rejected.why == Rejection::KeepsChanging) {
                    ++keptChanging;
                    continue;
                }
                ++refused;
                // Only the writer that empties the file makes states that
                // are no whole version.
                if (way != Way::TruncateAndWrite) {
                    ++wrongReports;
                    ADD_FAILURE() << Name(way) << ": " << Describe(outcome);
                }
            }
            writes = writer.writes();
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        std::cout << Name(way) << ": loads " << kLoads << ", writes " << writes
                  << ", first version " << versions[0] << ", second " << versions[1]
                  << ", kept changing " << keptChanging << ", refused " << refused << ", mixed "
                  << mixed << ", wrong reports " << wrongReports << " (" << ms.count() << " ms)\n";
        EXPECT_EQ(mixed, 0) << Name(way);
        EXPECT_EQ(wrongReports, 0) << Name(way);
        EXPECT_GT(versions[0] + versions[1], 0) << Name(way) << ": no load met a whole file";
    }
}

TEST(ForeignWriters, ASaveCarriesOverOneVersionsHeadWhole)
{
    constexpr int kSaves = 3000;
    const auto ram = InRam();
    for (const Way way : kWays) {
        // A file with a second hard link is rewritten in place; the writer
        // that renames gives the name a file of its own at once.
        for (const bool linked : { false, true }) {
            if (linked && way == Way::NewFileRenamed)
                continue;
            const std::string what = std::string(Name(way)) + (linked ? ", two links" : "");
            TempFolder folder;
            const fs::path file = WriteBytes(folder / "kyle.mpc", kVersions[0]);
            if (linked)
                fs::create_hard_link(file, folder / "link.mpc");
            int saved = 0;
            int torn = 0;
            int keptChanging = 0;
            int refused = 0;
            int wrongReports = 0;
            const auto start = std::chrono::steady_clock::now();
            {
                const ForeignWriter writer(file, way);
                for (int n = 0; n < kSaves; ++n) {
                    const SaveOutcome outcome = Save(file, kThrees, kWeirdchar);
                    if (const auto* done = std::get_if<Saved>(&outcome)) {
                        ++saved;
                        if (!done->text.starts_with(Head(0)) && !done->text.starts_with(Head(1))) {
                            ++torn;
                            ADD_FAILURE() << what << ": a torn head was written\n" << done->text;
                        }
                        continue;
                    }
                    if (const auto* no = std::get_if<Refused>(&outcome)) {
                        if (no->rejected.why == Rejection::KeepsChanging) {
                            ++keptChanging;
                            continue;
                        }
                        ++refused;
                        if (way == Way::TruncateAndWrite)
                            continue;
                    }
                    ++wrongReports;
                    ADD_FAILURE() << what << ": " << Describe(outcome);
                }
            }
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            std::cout << what << ": saves " << kSaves << ", written " << saved << ", kept changing "
                      << keptChanging << ", refused " << refused << ", torn heads " << torn
                      << ", wrong reports " << wrongReports << " (" << ms.count() << " ms)\n";
            EXPECT_EQ(torn, 0) << what;
            EXPECT_EQ(wrongReports, 0) << what;
            EXPECT_GT(saved, 0) << what << ": no save met a whole file";
        }
    }
}

} // namespace
