// Every read the editor makes, each next to its floor (bench/floors.h): a
// load of a character file as "Open MPC File" makes it against a load with
// the same guarantee in plain system calls and a tight scan, and GetLinesText,
// which reads its file twice, against two passes of a plain read and a tight
// scan. Each is measured a second time against its bare floor, plain reads
// alone, so that the price of the guarantees shows.
//
// The files are made in a temporary folder at start (TMPDIR chooses the file
// system): the game's 515-byte character file; 32767 lines of 40 bytes, of
// which the last is fetched; and a 200 MB file whose head is a character file
// and whose last line is all the rest, for which the peak memory of a load
// and of its floor (one plain read) is measured too, each in a child process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include <benchmark/benchmark.h>

#include "bench/floors.h"
#include "bench/paired.h"
#include "charfile/load.h"
#include "charfile/test_files.h"
#include "linesel/get_lines.h"
#include "runtime/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string LargeFileText()
{
    std::string text;
    for (int i = 0; i < 32767; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(38, 'x');
        text += line + "\r\n";
    }
    return text;
}

constexpr std::size_t kBigFileSize = 200 * 1000 * 1000;

void WriteBigFile(const fs::path& file)
{
    std::ofstream out(file, std::ios::binary);
    const std::string head = CharFileTest::Fixture("kyle-crlf.mpc");
    out << head;
    const std::string chunk(1 << 20, 'x');
    for (std::size_t left = kBigFileSize - head.size(); left > 0;) {
        const std::size_t n = std::min(left, chunk.size());
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

void Load(const fs::path& file)
{
    if (!std::holds_alternative<CharFile::Loaded>(CharFile::LoadLevels(file)))
        std::abort();
}

void LoadAgainstOneRead(benchmark::State& state, const fs::path& file)
{
    Paired::Time(
        state, [&] { benchmark::DoNotOptimize(Floor::PlainRead(file)); }, [&] { Load(file); });
}

void LoadAgainstItsFloor(benchmark::State& state, const fs::path& file)
{
    Paired::Time(
        state, [&] { benchmark::DoNotOptimize(Floor::KeepingLoad(file)); }, [&] { Load(file); });
}

void GetLinesTextAgainstTwoReads(benchmark::State& state, const fs::path& file, const char* list)
{
    Paired::Time(
        state, [&] { Floor::TwoPlainReads(file); },
        [&] { benchmark::DoNotOptimize(GetLines::GetLinesText(file, list)); });
}

void GetLinesTextAgainstTwoPasses(
    benchmark::State& state, const fs::path& file, const char* list, int first, int last)
{
    Paired::Time(
        state, [&] { benchmark::DoNotOptimize(Floor::TwoPassLines(file, first, last)); },
        [&] { benchmark::DoNotOptimize(GetLines::GetLinesText(file, list)); });
}

// The peak resident memory, in MiB, of a child process that runs f once.
template <typename F> double ChildPeakMiB(F&& f)
{
    const pid_t pid = fork();
    if (pid == 0) {
        f();
        _exit(0);
    }
    int status = 0;
    rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
}

// The file is written on first use, so that a run that leaves this one out
// does not pay for it.
void BigLoadAgainstOneRead(benchmark::State& state, const fs::path& file)
{
    if (!fs::exists(file))
        WriteBigFile(file);
    LoadAgainstOneRead(state, file);
    state.counters["idle_peak_MiB"] = ChildPeakMiB([] {});
    state.counters["floor_peak_MiB"]
        = ChildPeakMiB([&] { benchmark::DoNotOptimize(Floor::PlainRead(file)); });
    state.counters["peak_MiB"] = ChildPeakMiB([&] { Load(file); });
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const TempFolder folder;
    const fs::path character
        = WriteBytes(folder / "kyle.mpc", CharFileTest::Fixture("kyle-crlf.mpc"));
    const fs::path large = WriteBytes(folder / "large.txt", LargeFileText());
    const fs::path big = folder / "big.mpc";

    // The floors give what the editor gives.
    const CharFile::LoadOutcome outcome = CharFile::LoadLevels(character);
    const auto* loaded = std::get_if<CharFile::Loaded>(&outcome);
    const Floor::Loaded floorLoaded = Floor::KeepingLoad(character);
    if (!loaded
        || !std::equal(loaded->levels.begin(), loaded->levels.end(), floorLoaded.levels.begin(),
            floorLoaded.levels.end())
        || loaded->message != floorLoaded.message
        || GetLines::GetLinesText(character, "0-22") != Floor::TwoPassLines(character, 0, 22)
        || GetLines::GetLinesText(large, "32766") != Floor::TwoPassLines(large, 32766, 32766)) {
        std::fputs("read_bench: a floor gives other lines or levels than the editor\n", stderr);
        return 1;
    }

    const auto manual = [](benchmark::internal::Benchmark* b, benchmark::TimeUnit unit) {
        b->UseManualTime()->Unit(unit);
    };
    manual(benchmark::RegisterBenchmark("load/character_file", LoadAgainstItsFloor, character),
        benchmark::kMicrosecond);
    manual(benchmark::RegisterBenchmark(
               "load/character_file/bare_floor", LoadAgainstOneRead, character),
        benchmark::kMicrosecond);
    manual(benchmark::RegisterBenchmark("GetLinesText/character_file_all_lines",
               GetLinesTextAgainstTwoPasses, character, "0-22", 0, 22),
        benchmark::kMicrosecond);
    manual(benchmark::RegisterBenchmark("GetLinesText/character_file_all_lines/bare_floor",
               GetLinesTextAgainstTwoReads, character, "0-22"),
        benchmark::kMicrosecond);
    manual(benchmark::RegisterBenchmark("GetLinesText/32767_lines_the_last",
               GetLinesTextAgainstTwoPasses, large, "32766", 32766, 32766),
        benchmark::kMicrosecond);
    manual(benchmark::RegisterBenchmark("GetLinesText/32767_lines_the_last/bare_floor",
               GetLinesTextAgainstTwoReads, large, "32766"),
        benchmark::kMicrosecond);
    manual(benchmark::RegisterBenchmark("load/200_MB_file", BigLoadAgainstOneRead, big),
        benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
