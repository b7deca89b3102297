// Times GetLinesText against its floor, the least that its two passes over a
// file can cost: the same file opened, read whole into a std::string and
// closed, twice. Two files: a 23-line character file, of which line 7 is
// fetched as a load does, and a file of 32767 lines of 40 bytes, of which
// the last line is fetched. The files are made in a temporary folder at
// start; the ratios (GetLinesText time / floor time) are printed at the end.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "linesel/get_lines.h"

namespace {

namespace fs = std::filesystem;

std::string CharacterFileText()
{
    // The layout a save writes: CR LF after lines 0, 1, 2, 4 and 22, LF
    // alone after the others.
    std::string text
        = "version 1\r\nname Tester\r\nmodel default\r\nskin 2\nclass 1\r\n\nforcepowers:\n";
    for (int bin = 20; bin <= 34; ++bin)
        text += "bin: " + std::to_string(bin) + " value: " + std::to_string(bin == 20 ? 5 : bin % 4)
            + ".000000\n";
    return text + "spendable stars: 0.000000\r\n";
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

void Floor(benchmark::State& state, const fs::path& file)
{
    for (auto _ : state) {
        std::string first = ReadWhole(file);
        benchmark::DoNotOptimize(first);
        std::string second = ReadWhole(file);
        benchmark::DoNotOptimize(second);
    }
}

void TimeGetLinesText(benchmark::State& state, const fs::path& file, const char* list)
{
    for (auto _ : state) {
        std::string text = GetLines::GetLinesText(file, list);
        benchmark::DoNotOptimize(text);
    }
}

// The console output as usual, and each benchmark's best real time kept for
// the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const double t
                = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto [it, added] = best.try_emplace(run.run_name.function_name, t);
            if (!added && t < it->second)
                it->second = t;
        }
    }

    std::map<std::string, double> best;
};

} // namespace

int main(int argc, char** argv)
{
    std::string name = (fs::temp_directory_path() / "get_lines_bench-XXXXXX").string();
    if (!mkdtemp(name.data()))
        return 1;
    const fs::path folder = name;
    const fs::path character = folder / "character.mpc";
    const fs::path large = folder / "large.txt";
    std::ofstream(character, std::ios::binary) << CharacterFileText();
    std::ofstream(large, std::ios::binary) << LargeFileText();

    benchmark::RegisterBenchmark("character/floor", Floor, character);
    benchmark::RegisterBenchmark("character/GetLinesText", TimeGetLinesText, character, "7");
    benchmark::RegisterBenchmark("large/floor", Floor, large);
    benchmark::RegisterBenchmark("large/GetLinesText", TimeGetLinesText, large, "32766");

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const char* file : { "character", "large" }) {
        const auto floor = reporter.best.find(std::string(file) + "/floor");
        const auto ours = reporter.best.find(std::string(file) + "/GetLinesText");
        if (floor != reporter.best.end() && ours != reporter.best.end())
            std::cout << file << ": GetLinesText / floor = " << ours->second / floor->second
                      << "\n";
    }
    fs::remove_all(folder);
    return 0;
}
