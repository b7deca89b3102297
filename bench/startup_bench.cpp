// The window's start, each program run to the moment it is up (bench/shown.h)
// and timed from outside, next to its floor started the same way in the same
// run:
// - the editor given a file, until the levels are set and the line-21 box is
//   shown, against the editor started without one, until its window is shown;
// - the editor's start-up in processor time (user and system, all threads),
//   against the bare window of bench/bare_window.cpp.
// The programs run in an X server of the benchmark's own (Xvfb) where there is
// one, as a desktop runs them, else on Qt's offscreen platform; with a home
// folder of their own, so that nothing of the user's is read or written.
//
// A start takes tens of milliseconds, so that a ratio wants a few dozen of
// them: the benchmarks run for five seconds unless --benchmark_min_time says
// otherwise.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/paired.h"
#include "charfile/test_files.h"
#include "runtime/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// What one start cost.
struct Cost {
    double wall = 0; // seconds
    double cpu = 0; // seconds of processor time, user and system
};

// Starts program with its arguments and waits for it to end; nothing unless
// it ended with status 0.
std::optional<Cost> Run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    rusage usage {};
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0
        || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return Cost { std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
        seconds(usage.ru_utime) + seconds(usage.ru_stime) };
}

// The same in a benchmark, which ends with an error when the program fails.
Cost Run(benchmark::State& state, const std::vector<std::string>& args)
{
    const std::optional<Cost> cost = Run(args);
    if (!cost)
        state.SkipWithError(("could not run " + args[0]).c_str());
    return cost.value_or(Cost {});
}

// An X server of the benchmark's own, while the object lives; DISPLAY names
// it. Without Xvfb, Qt's offscreen platform stands in.
class Display {
public:
    Display()
    {
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        int ends[2];
        if (pipe(ends) != 0)
            return;
        const std::string fd = std::to_string(ends[1]);
        const char* argv[] = { "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
            "-nolisten", "tcp", "-noreset", nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&m_server, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ)
            != 0)
            m_server = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        std::string number;
        char c = 0;
        while (m_server && read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ends[0]);
        if (!number.empty()) {
            setenv("DISPLAY", (":" + number).c_str(), 1);
            m_name = "Xvfb :" + number;
        } else {
            unsetenv("DISPLAY");
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            m_name = "offscreen";
        }
    }
    ~Display()
    {
        if (m_server) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    const std::string& name() const { return m_name; }

private:
    pid_t m_server = 0;
    std::string m_name;
};

void StartWithAFile(benchmark::State& state, const Display& display, const std::string& file)
{
    Paired::Measure(
        state, [&] { return Run(state, { STREVANE_EDITOR }).wall; },
        [&] {
            return Run(state, { STREVANE_EDITOR, file }).wall;
        });
    state.SetLabel(display.name());
}

void StartupCpuTime(benchmark::State& state, const Display& display)
{
    std::vector<double> bareWall;
    std::vector<double> editorWall;
    Paired::Measure(
        state,
        [&] {
            const Cost cost = Run(state, { STREVANE_BARE_WINDOW });
            bareWall.push_back(cost.wall);
            return cost.cpu;
        },
        [&] {
            const Cost cost = Run(state, { STREVANE_EDITOR });
            editorWall.push_back(cost.wall);
            return cost.cpu;
        });
    const double bare = Paired::Median(bareWall);
    state.counters["wall_ratio"] = bare > 0 ? Paired::Median(editorWall) / bare : 0;
    state.SetLabel(display.name());
}

} // namespace

int main(int argc, char** argv)
{
    // A default that a --benchmark_min_time given later overrides.
    std::vector<char*> args(argv, argv + argc);
    std::string minTime = "--benchmark_min_time=5";
    args.insert(args.begin() + 1, minTime.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    const IsolatedHome home;
    const fs::path runtime = home.path() / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime);
    const Display display;
    const fs::path file
        = WriteBytes(home.path() / "kyle.mpc", CharFileTest::Fixture("kyle-crlf.mpc"));
    // The first start of each fills the caches (fontconfig's, the page
    // cache) that every later one finds.
    for (const auto& command : std::vector<std::vector<std::string>> {
             { STREVANE_BARE_WINDOW }, { STREVANE_EDITOR }, { STREVANE_EDITOR, file.string() } })
        static_cast<void>(Run(command));

    benchmark::RegisterBenchmark(
        "startup/with_a_file", StartWithAFile, std::cref(display), file.string())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup/cpu_time", StartupCpuTime, std::cref(display))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
