// Accelerator tables and their translation into WM_COMMAND.
#include "ui/window/accelerator.h"

#include <cctype>
#include <map>
#include <mutex>

#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

namespace ui {
namespace {

// Stores accelerator tables and named templates under one lock and turns matching key messages
// into WM_COMMAND. LoadAccelerators copies a template into a new table, and TranslateAccelerator
// tries a table's entries in order, the first match deciding the outcome. It copies the entries
// and releases the lock before sending, so a command handler can itself create or destroy tables.
// Handles count up from 1, leaving 0 to mean failure.
struct AccelTable {
  std::mutex lock;
  std::map<HACCEL, std::vector<ACCEL>> tables;
  std::map<std::string, std::vector<ACCEL>> templates;
  HACCEL next = 1;
};

AccelTable& T() {
  static AccelTable* t = new AccelTable;
  return *t;
}

bool Matches(const ACCEL& a, const MSG& m) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool alt = GetKeyState(VK_MENU) < 0 || m.message == WM_SYSKEYDOWN;
  if (a.fVirt & FVIRTKEY) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
    if (m.wParam != a.key) return false;
    // Modifiers must match exactly: Ctrl+Shift+S does not trigger an entry that has FCONTROL
    // alone.
    return shift == bool(a.fVirt & FSHIFT) && ctrl == bool(a.fVirt & FCONTROL) &&
           alt == bool(a.fVirt & FALT);
  }
  if (m.message != WM_CHAR && m.message != WM_SYSCHAR) return false;
  // Shift and Ctrl are not compared, since they have already shaped the character: 'a' and 'A' are
  // different keys.
  return m.wParam == a.key && alt == bool(a.fVirt & FALT);
}

}  // namespace

void RegisterAcceleratorTemplate(const std::string& name, std::vector<ACCEL> entries) {
  std::lock_guard guard(T().lock);
  T().templates[name] = std::move(entries);
}

HACCEL LoadAccelerators(const std::string& name) {
  std::vector<ACCEL> entries;
  {
    std::lock_guard guard(T().lock);
    auto it = T().templates.find(name);
    if (it == T().templates.end()) return 0;
    entries = it->second;
  }
  // Called outside the locked block because it takes the same non-recursive mutex and would
  // deadlock inside it.
  return CreateAcceleratorTable(entries);
}

HACCEL CreateAcceleratorTable(const std::vector<ACCEL>& entries) {
  std::lock_guard guard(T().lock);
  HACCEL h = T().next++;
  T().tables[h] = entries;
  return h;
}

BOOL DestroyAcceleratorTable(HACCEL accel) {
  std::lock_guard guard(T().lock);
  return T().tables.erase(accel) ? TRUE : FALSE;
}

int TranslateAccelerator(HWND hwnd, HACCEL accel, const MSG* msg) {
  if (!msg || !hwnd) return 0;
  std::vector<ACCEL> entries;
  {
    std::lock_guard guard(T().lock);
    auto it = T().tables.find(accel);
    if (it == T().tables.end()) return 0;
    entries = it->second;
  }
  for (const auto& a : entries) {
    if (!Matches(a, *msg)) continue;
    HMENU menu = GetMenu(hwnd);
    UINT state = menu ? GetMenuState(menu, a.cmd, MF_BYCOMMAND) : kMenuFailed;
    // kMenuFailed is ruled out before the flag bits are read, so a command still goes out when the
    // window has no menu.
    if (state != kMenuFailed && (state & (MF_GRAYED | MF_DISABLED))) return 1;
    if (!IsWindowEnabled(hwnd)) return 1;
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

}  // namespace ui
