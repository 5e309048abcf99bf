// The recorded help service.
#include "ui/window/help.h"

#include <mutex>

namespace ui {
namespace {

// Keeps a list of help requests in call order, shared by the whole process. Both help calls append
// to it under the lock and differ only in the html flag and their answer.
struct Requests {
  std::mutex lock;
  std::vector<HelpRecord> records;
};

Requests& R() {
  static Requests* r = new Requests;
  return *r;
}

void Record(HelpRecord r) {
  std::lock_guard guard(R().lock);
  R().records.push_back(std::move(r));
}

}  // namespace

HWND HtmlHelp(HWND caller, const std::string& file, UINT command, uintptr_t data) {
  Record({true, caller, file, command, data});
  return 0;
}

BOOL WinHelp(HWND caller, const std::string& file, UINT command, uintptr_t data) {
  Record({false, caller, file, command, data});
  return TRUE;
}

std::vector<HelpRecord> RecordedHelpRequests() {
  std::lock_guard guard(R().lock);
  // The copy is made while the lock is held, so later requests do not alter it.
  return R().records;
}

void ClearRecordedHelpRequests() {
  std::lock_guard guard(R().lock);
  R().records.clear();
}

}  // namespace ui
