// Test stand-in for a helper program that a driver launcher starts (compressor, disk writer,
// server): writes what it was started with to the file named by its first argument, then stays
// until a file of that name plus ".quit" appears (at most 60 s), so that tests can look at it
// while it runs.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/process.h"
#include "platform/ticks.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string report = argv[1];
  uint32_t processMask = 0;
  uint32_t systemMask = 0;
  plat::GetProcessAffinityMask(plat::GetCurrentProcessId(), &processMask, &systemMask);
  {
    std::ofstream out(report + ".tmp");
    out << "pid " << plat::GetCurrentProcessId() << '\n'
        << "argc " << argc << '\n'
        << "program " << argv[0] << '\n'
        << "affinity " << processMask << '\n';
  }
  std::rename((report + ".tmp").c_str(), report.c_str());
  for (int i = 0; i < 6000 && !std::ifstream(report + ".quit").good(); ++i) plat::Sleep(10);
  return 0;
}
