// Times GetLinesText against its floor, the least that its two passes over a
// file can cost: the same file opened, read whole into a buffer of its size
// and closed, twice, the first buffer freed before the second read. A second
// floor keeps both buffers alive, as a caller holding both texts would, and
// so also pays for fresh pages. Each iteration runs the freed floor and then
// the call, so that a slower moment of the machine falls on both; the other
// floor is timed in a loop of its own first. The time reported is the
// call's; the floors and the ratios are counters.
//
// Three files, made in a temporary folder at start: a 23-line character
// file, of which line 7 is fetched; 32767 lines of 40 bytes, of which the
// last is fetched; and a 200 MB file whose head is a character file and
// whose last line is all the rest, loaded in full as Open MPC File does (one
// read), against one plain read of it. For that one the peak memory of a
// load and of its floor is measured too, each in a child process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include <benchmark/benchmark.h>

#include "charfile/load.h"
#include "charfile/test_files.h"
#include "linesel/get_lines.h"
#include "runtime/test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A character file as a save writes it.
std::string CharacterFileText()
{
    return CharFileTest::SavedFile(CharFileTest::kKyleHead, CharFileTest::kKyleLevels);
}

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
    const std::string head = CharacterFileText();
    out << head;
    const std::string chunk(1 << 20, 'x');
    for (std::size_t left = kBigFileSize - head.size(); left > 0;) {
        const std::size_t n = std::min(left, chunk.size());
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

std::string ReadWhole(const fs::path& file)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        std::abort();
    std::fseek(f, 0, SEEK_END);
    std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(text.data(), 1, text.size(), f) != text.size())
        std::abort();
    std::fclose(f);
    return text;
}

// Two reads, the first text freed before the second read.
void FloorFreed(const fs::path& file)
{
    for (int pass = 0; pass < 2; ++pass) {
        std::string text = ReadWhole(file);
        benchmark::DoNotOptimize(text);
    }
}

// Two reads, both texts alive at the end.
void FloorBoth(const fs::path& file)
{
    std::string first = ReadWhole(file);
    benchmark::DoNotOptimize(first);
    std::string second = ReadWhole(file);
    benchmark::DoNotOptimize(second);
}

template <typename F> double SecondsOf(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The mean time of f over at least three runs and minSeconds.
template <typename F> double MeanSeconds(F&& f, double minSeconds)
{
    double total = 0;
    int runs = 0;
    while (runs < 3 || total < minSeconds) {
        total += SecondsOf(f);
        ++runs;
    }
    return total / runs;
}

void GetLinesTextAgainstFloors(benchmark::State& state, const fs::path& file, const char* list)
{
    // The floor that keeps both texts runs in a loop of its own: run in
    // turn, it would leave the allocator's heap trimmed for the others.
    const double both = MeanSeconds([&] { FloorBoth(file); }, 0.3);
    double freed = 0;
    double ours = 0;
    for (auto _ : state) {
        freed += SecondsOf([&] { FloorFreed(file); });
        const double one = SecondsOf([&] {
            std::string text = GetLines::GetLinesText(file, list);
            benchmark::DoNotOptimize(text);
        });
        ours += one;
        state.SetIterationTime(one);
    }
    const auto n = static_cast<double>(state.iterations());
    freed /= n;
    ours /= n;
    state.counters["floor_freed_us"] = 1e6 * freed;
    state.counters["floor_both_us"] = 1e6 * both;
    state.counters["x_floor_freed"] = ours / freed;
    state.counters["x_floor_both"] = ours / both;
}

void FullLoad(const fs::path& file)
{
    if (!std::holds_alternative<CharFile::Loaded>(CharFile::LoadLevels(file)))
        std::abort();
}

// A load reads the file once.
void FullLoadFloor(const fs::path& file)
{
    std::string text = ReadWhole(file);
    benchmark::DoNotOptimize(text);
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

void BigFileLoadAgainstFloor(benchmark::State& state, const fs::path& file)
{
    // Buffers this big are the allocator's fresh pages whatever ran before,
    // so the floor runs in turn with the load.
    double floor = 0;
    double ours = 0;
    for (auto _ : state) {
        floor += SecondsOf([&] { FullLoadFloor(file); });
        const double one = SecondsOf([&] { FullLoad(file); });
        ours += one;
        state.SetIterationTime(one);
    }
    const auto n = static_cast<double>(state.iterations());
    floor /= n;
    ours /= n;
    state.counters["floor_ms"] = 1e3 * floor;
    state.counters["x_floor"] = ours / floor;
    state.counters["idle_peak_MiB"] = ChildPeakMiB([] {});
    state.counters["floor_peak_MiB"] = ChildPeakMiB([&] { FullLoadFloor(file); });
    state.counters["peak_MiB"] = ChildPeakMiB([&] { FullLoad(file); });
}

} // namespace

int main(int argc, char** argv)
{
    const TempFolder folder;
    const fs::path character = WriteBytes(folder / "character.mpc", CharacterFileText());
    const fs::path large = WriteBytes(folder / "large.txt", LargeFileText());
    const fs::path big = folder / "big.mpc";
    WriteBigFile(big);

    benchmark::RegisterBenchmark(
        "character/GetLinesText", GetLinesTextAgainstFloors, character, "7")
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("large/GetLinesText", GetLinesTextAgainstFloors, large, "32766")
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("big/LoadLevels", BigFileLoadAgainstFloor, big)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
