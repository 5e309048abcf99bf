// For the tests that run a playback program as a real process: the path of a built program, a
// wait for a state of the other process (its window, its file) that keeps this process's own
// messages moving, and the lines of a file the other process wrote.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/ticks.h"
#include "ui/window/message_queue.h"

namespace kx::pb::test {

inline constexpr plat::DWORD kProcessWait = 60000;

inline std::string Bin(const std::string& name) {
  const char* bin = std::getenv("KX_BIN_DIR");
  return (bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder()) + name;
}

// Polls `done` (a state of the other process) until it holds or `ms` passed.
template <typename F>
bool WaitFor(F done, plat::DWORD ms = kProcessWait) {
  const std::uint64_t end = plat::GetTickCount64() + ms;
  for (;;) {
    if (done()) return true;
    if (plat::GetTickCount64() > end) return false;
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&msg);
    plat::Sleep(10);
  }
}

inline std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace kx::pb::test
