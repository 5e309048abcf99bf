// The recorded opening service (see shell_open.h).
#include "ui/window/shell_open.h"

#include <mutex>

namespace ui {
namespace {

// Records each open request under a lock, then passes it to the installed opener, if there is one.
struct Opens {
  std::mutex lock;
  std::vector<std::string> records;
  std::function<bool(const std::string&)> opener;
};

// Allocated once and not deleted, so it stays usable during static destruction.
Opens& O() {
  static Opens* o = new Opens;
  return *o;
}

}  // namespace

BOOL ShellOpen(HWND, const std::string& target) {
  std::function<bool(const std::string&)> opener;
  {
    std::lock_guard guard(O().lock);
    O().records.push_back(target);
    // Copied so that the call below runs outside the lock; an opener may then use these functions
    // without deadlock.
    opener = O().opener;
  }
  return opener && opener(target) ? TRUE : FALSE;
}

std::vector<std::string> RecordedShellOpens() {
  std::lock_guard guard(O().lock);
  return O().records;
}

void ClearRecordedShellOpens() {
  std::lock_guard guard(O().lock);
  O().records.clear();
}

void SetShellOpener(std::function<bool(const std::string&)> opener) {
  std::lock_guard guard(O().lock);
  O().opener = std::move(opener);
}

}  // namespace ui
