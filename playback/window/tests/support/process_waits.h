// For the tests that run a playback program as a real process: the path of a built program, a
// wait for a state of the other process (its window, its file) that keeps this process's own
// messages moving, and the lines of a file the other process wrote.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/ticks.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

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

// Posts WM_CLOSE to a playback program's window and answers its save question with "Exit with
// No Save" (1202): the script host has that answer from its environment, under the Qt host the
// question is found here. True once the question was answered or the program ended.
inline bool CloseAnsweringTheSaveQuestion(ui::HWND window, const plat::ProcessRef& program) {
  if (!ui::PostMessage(window, ui::WM_CLOSE, 0, 0)) return false;
  ui::HWND question = 0;
  const bool seen = WaitFor([&] {
    question = ui::FindProcessWindow(program.pid, "", "Saving changes to current file header");
    return question != 0 || plat::WaitForProcess(program, 0) == plat::WAIT_OBJECT_0;
  });
  if (question != 0) ui::PostMessage(question, ui::WM_COMMAND, 1202, 0);
  return seen;
}

inline std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace kx::pb::test
