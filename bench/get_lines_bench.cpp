// Filled in with the line reader's benchmark.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
