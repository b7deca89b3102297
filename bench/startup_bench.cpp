// Time from starting the editor to its window shown, next to a bare Qt window
// program started the same way in the same run. Both run under the offscreen
// platform and end once their window is up; the two are started in turn, so
// that a slower moment of the machine falls on both.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

// Starts program and waits for it; false when it cannot start or fails.
bool RunToEnd(const char* program)
{
    char* argv[] = { const_cast<char*>(program), nullptr };
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double SecondsToRun(const char* program, benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    if (!RunToEnd(program))
        state.SkipWithError((std::string("could not run ") + program).c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SetUpEnvironment()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Each iteration starts the bare window, then the editor; the time reported
// is the editor's, with both means and their ratio as counters.
void BM_StartupAgainstBareWindow(benchmark::State& state)
{
    SetUpEnvironment();
    double bare = 0;
    double editor = 0;
    for (auto _ : state) {
        bare += SecondsToRun(STREVANE_BARE_WINDOW, state);
        const double one = SecondsToRun(STREVANE_EDITOR, state);
        editor += one;
        state.SetIterationTime(one);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = 1000 * bare / n;
    state.counters["editor_ms"] = 1000 * editor / n;
    state.counters["ratio"] = editor / bare;
}
BENCHMARK(BM_StartupAgainstBareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
