// The clipboard store of this process.
#include "ui/window/clipboard.h"

#include <map>
#include <mutex>
#include <string>

namespace ui {
namespace {

// Keeps one clipboard for the whole process, a map from format to data, with one mutex around each
// access to it. Storing, reading and emptying need a successful OpenClipboard first, while the
// queries for owner, format and count work at any time. Changes made while it is open only set a
// flag, and CloseClipboard turns that flag into a single call of the observer.
struct Clipboard {
  std::mutex lock;
  bool open = false;
  HWND openedBy = 0;
  HWND owner = 0;
  bool heldElsewhere = false;
  bool changed = false;
  std::map<UINT, ClipboardData> items;
  std::function<void()> observer;
};

// The object is never deleted, so static destructors that run at exit can still use the clipboard.
Clipboard& C() {
  static Clipboard* c = new Clipboard;
  return *c;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  auto& c = C();
  std::lock_guard guard(c.lock);
  if (c.heldElsewhere || c.open) return FALSE;
  c.open = true;
  c.openedBy = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  std::function<void()> notify;
  {
    auto& c = C();
    std::lock_guard guard(c.lock);
    if (!c.open) return FALSE;
    c.open = false;
    if (c.changed) notify = c.observer;
    c.changed = false;
  }
  // Runs after the inner block has released the mutex: the mutex is not recursive, so an observer
  // that read the clipboard under it would deadlock.
  if (notify) notify();
  return TRUE;
}

BOOL EmptyClipboard() {
  auto& c = C();
  std::lock_guard guard(c.lock);
  if (!c.open) return FALSE;
  c.items.clear();
  c.owner = c.openedBy;
  c.changed = true;
  return TRUE;
}

BOOL SetClipboardData(UINT format, ClipboardData data) {
  auto& c = C();
  std::lock_guard guard(c.lock);
  if (!c.open) return FALSE;
  c.items[format] = std::move(data);
  c.changed = true;
  return TRUE;
}

std::optional<ClipboardData> GetClipboardData(UINT format) {
  auto& c = C();
  std::lock_guard guard(c.lock);
  if (!c.open) return std::nullopt;
  auto it = c.items.find(format);
  if (it == c.items.end()) return std::nullopt;
  return it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  auto& c = C();
  std::lock_guard guard(c.lock);
  return c.items.count(format) ? TRUE : FALSE;
}

HWND GetClipboardOwner() {
  auto& c = C();
  std::lock_guard guard(c.lock);
  return c.owner;
}

int CountClipboardFormats() {
  auto& c = C();
  std::lock_guard guard(c.lock);
  return static_cast<int>(c.items.size());
}

BOOL SetClipboardText(const std::string& text) {
  std::string crlf;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone line feed gains a carriage return and an existing pair stays as it is: "a\nb\r\nc"
    // becomes "a\r\nb\r\nc".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
    crlf += text[i];
  }
  ClipboardData d;
  d.bytes.assign(crlf.begin(), crlf.end());
  d.bytes.push_back(0);
  return SetClipboardData(CF_TEXT, std::move(d));
}

std::optional<std::string> GetClipboardText() {
  auto d = GetClipboardData(CF_TEXT);
  if (!d) return std::nullopt;
  std::string s(d->bytes.begin(), d->bytes.end());
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

void SetClipboardObserver(std::function<void()> observer) {
  auto& c = C();
  std::lock_guard guard(c.lock);
  c.observer = std::move(observer);
}

void ReplaceClipboardFromOutside(std::vector<std::pair<UINT, ClipboardData>> items) {
  auto& c = C();
  std::lock_guard guard(c.lock);
  c.items.clear();
  for (auto& [f, d] : items) c.items[f] = std::move(d);
  // The content now belongs to no window here, and the changed flag is left alone so that outside
  // content is not reported back to the observer.
  c.owner = 0;
}

void SetClipboardHeldElsewhere(bool held) {
  auto& c = C();
  std::lock_guard guard(c.lock);
  c.heldElsewhere = held;
}

}  // namespace ui
