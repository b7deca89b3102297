// Timing an action of the editor next to its floor (bench/floors.h) in the
// same run: each iteration runs both, in turn, the first of the two swapping
// from one iteration to the next, so that a slower moment of the machine and
// whatever one leaves warm for the other fall on both alike. Medians, since a
// flush or a process start now and then takes many times its usual time.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

namespace Paired {

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// What f costs in wall time, in seconds.
template <typename F> double Seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs floor and ours once an iteration, each returning what its run cost in
// seconds (of the wall clock or of the processor), in a benchmark that uses
// manual time. The time reported is ours; the counters are the medians,
// "floor_us" and "ours_us", and "ratio", ours over the floor's, the one to
// compare.
template <typename Floor, typename Ours>
void Measure(benchmark::State& state, Floor&& floor, Ours&& ours)
{
    std::vector<double> floors;
    std::vector<double> times;
    bool floorFirst = true;
    for (auto _ : state) {
        double one = 0;
        if (floorFirst) {
            floors.push_back(floor());
            one = ours();
        } else {
            one = ours();
            floors.push_back(floor());
        }
        floorFirst = !floorFirst;
        times.push_back(one);
        state.SetIterationTime(one);
    }
    const double floorMedian = Median(floors);
    const double oursMedian = Median(times);
    state.counters["floor_us"] = 1e6 * floorMedian;
    state.counters["ours_us"] = 1e6 * oursMedian;
    state.counters["ratio"] = floorMedian > 0 ? oursMedian / floorMedian : 0;
}

// The same for two actions timed in wall time.
template <typename Floor, typename Ours>
void Time(benchmark::State& state, Floor&& floor, Ours&& ours)
{
    Measure(
        state, [&] { return Seconds(floor); }, [&] { return Seconds(ours); });
}

} // namespace Paired
