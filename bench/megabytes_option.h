// The benchmarks' own option --kx_megabytes=<n> (the size of the data they work on), taken out
// of the arguments before Google Benchmark reads the rest, and the run of the registered ones.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kx::bench {

inline int RunWithMegabytesOption(int argc, char** argv, std::uint64_t& megabytes) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--kx_megabytes=", 15) == 0) megabytes = std::strtoull(argv[i] + 15, nullptr, 10);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

}  // namespace kx::bench
