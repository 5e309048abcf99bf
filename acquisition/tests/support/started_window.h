// A top-level window shown by a process that a test's program started (a companion, an add-on).
// Programs of other tests run at the same time on the same message bus and show windows of the
// same class: the window is told apart by the process that shows it. Once found, that process
// is kept, so the window is still found, or seen gone, after the program that started it ended.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ui/window/window.h"

namespace kx::acq::test {

// The processes whose parent is `parent`.
inline std::vector<std::int32_t> ChildProcessIds(std::int32_t parent) {
  std::vector<std::int32_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    std::int32_t ppid = 0;
    if (rest >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

class StartedWindow {
 public:
  // `starter` gives the id of the process that starts the window's process (0 while none runs).
  StartedWindow(std::function<std::int32_t()> starter, std::string className)
      : starter_(std::move(starter)), className_(std::move(className)) {}

  // The window, 0 when none is shown. A process that shows none any more is replaced by a child
  // of the starter that does.
  ui::HWND find() {
    if (ui::HWND kept = pid_ ? ui::FindProcessWindow(pid_, className_, "") : 0) return kept;
    if (const std::int32_t starter = starter_()) {
      for (const std::int32_t child : ChildProcessIds(starter)) {
        if (ui::HWND w = ui::FindProcessWindow(child, className_, "")) {
          pid_ = child;
          return w;
        }
      }
    }
    return 0;
  }

 private:
  std::function<std::int32_t()> starter_;
  std::string className_;
  std::int32_t pid_ = 0;
};

}  // namespace kx::acq::test
