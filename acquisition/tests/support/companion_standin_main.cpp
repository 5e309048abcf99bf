// A stand-in for the programs the acquisition program starts, for its process tests. Copied
// under the name of the program it stands for, it appends one line to the file named by
// KX_STANDIN_RECORD: its name and its arguments, separated by '|'. Then, by its name:
//   ZEZADOD...   the toolbar: appends "ready" once it listens, waits for KivrelSlave 1300,
//                answers the window named by its lParam with KivrelSlave 1301, appends "ended"
//                and ends
//   KIVREL32...  the playback program: waits until the file KX_STANDIN_RELEASE exists and ends
//   others       an add-on: ends at once
// Every wait is bounded (60 s), so a stand-in never outlives a failed test for long.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

#include "platform/ticks.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace {

constexpr unsigned kLifetimeMs = 60000;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void Record(const std::string& line) {
  const std::string path = Environment("KX_STANDIN_RECORD");
  if (path.empty()) return;
  std::ofstream out(path, std::ios::app);
  out << line << '\n';
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

int Toolbar() {
  const ui::UINT slave = ui::RegisterWindowMessage("KivrelSlave");
  ui::WNDCLASS wc;
  wc.lpszClassName = "ToolbarStandIn";
  wc.lpfnWndProc = [slave](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
    if (m == slave && w == 1300) {
      if (l != 0) ui::PostMessage(static_cast<ui::HWND>(l), slave, 1301, 0);
      Record("ended");
      ui::PostQuitMessage(0);
      return 0;
    }
    if (m == ui::WM_TIMER) ui::PostQuitMessage(3);
    return ui::DefWindowProc(h, m, w, l);
  };
  ui::RegisterClass(wc);
  const ui::HWND window = ui::CreateWindow("ToolbarStandIn", "toolbar", 0, 0, 0, 10, 10, 0, 0);
  ui::SetTimer(window, 1, kLifetimeMs);
  Record("ready|ZEZADOD");
  ui::MSG msg;
  while (ui::GetMessage(&msg)) ui::DispatchMessage(&msg);
  return static_cast<int>(msg.wParam);
}

int Playback() {
  const std::string release = Environment("KX_STANDIN_RELEASE");
  const std::uint64_t end = plat::GetTickCount64() + kLifetimeMs;
  while (!release.empty() && !std::ifstream(release).good() && plat::GetTickCount64() < end) plat::Sleep(10);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = argv[0];
  name = name.substr(name.find_last_of('/') + 1);
  std::string line = name;
  for (int i = 1; i < argc; ++i) line += std::string("|") + argv[i];
  Record(line);
  const std::string upper = Upper(name);
  if (upper.rfind("ZEZADOD", 0) == 0) return Toolbar();
  if (upper.rfind("KIVREL32", 0) == 0) return Playback();
  return 0;
}
