// Window classes, the window table of this process, creation, destruction, per-window values
// and texts, and the default window procedure.
#include <algorithm>
#include <cstring>

#include "platform/process.h"
#include "ui/window/host.h"
#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/bus/message_bus_internal.h"
#include "ui/window/message_queue.h"
#include "ui/window/modal_owner.h"
#include "ui/window/session_end.h"
#include "ui/window/system_metrics.h"
#include "ui/window/timer.h"
#include "ui/window/window_directory.h"
#include "ui/window/window_registry.h"

namespace ui {
namespace {

// Holds the process-wide tables of classes and windows and takes a window from creation to
// removal. CreateWindowEx copies the class into a shared record and enters it in both window
// tables before the creation messages go out. DestroyWindow marks the record, sends WM_DESTROY
// down the tree, then removes the records from the children up. The lock covers table access only
// and is released before messages and host calls, because handlers call back into these functions.
// Lookups return shared pointers, so a record outlives its removal while a caller holds it; its
// fields are not guarded by this lock.
struct Registry {
  std::mutex lock;
  std::map<std::string, WNDCLASS> classes;  // by lower-case name
  std::map<HWND, WindowPtr> windows;
  // Creation order; the records themselves, so that a walk over all windows (several at every
  // pass of the message loop) looks nothing up.
  std::vector<WindowPtr> order;
  uint32_t nextCounter = 1;
};

// Allocated once and not freed, so the tables stay usable while static objects are destroyed at
// exit.
Registry& Reg() {
  static Registry* r = new Registry;
  return *r;
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int32_t DefaultOr(int32_t v, int32_t fallback) { return v == CW_USEDEFAULT ? fallback : v; }

// Other processes find top-level windows by class and title through the published directory.
void PublishIfTopLevel(const WindowRecord& w) {
  if (IsTopLevel(w)) PublishWindowDirectory(JoinedBusSlot());
}

}  // namespace

ATOM RegisterClass(const WNDCLASS& wc) {
  auto& r = Reg();
  std::lock_guard guard(r.lock);
  auto key = Lower(wc.lpszClassName);
  // Names that differ only in case are duplicates: after "Edit", registering "EDIT" returns 0.
  if (key.empty() || r.classes.count(key)) return 0;
  r.classes[key] = wc;
  return static_cast<ATOM>(0xC000 + r.classes.size());
}

// Windows already created from the class keep working, since CreateWindowEx copied its procedure,
// style and brush into their records.
BOOL UnregisterClass(const std::string& className) {
  auto& r = Reg();
  std::lock_guard guard(r.lock);
  return r.classes.erase(Lower(className)) ? TRUE : FALSE;
}

bool GetClassInfo(const std::string& className, WNDCLASS* out) {
  // Must come before the guard: the mutex is not recursive, and RegisterClass takes the same one.
  EnsureBuiltinClasses();
  auto& r = Reg();
  std::lock_guard guard(r.lock);
  auto it = r.classes.find(Lower(className));
  if (it == r.classes.end()) return false;
  if (out) *out = it->second;
  return true;
}

WindowPtr FindWindowRecord(HWND hwnd) {
  auto& r = Reg();
  std::lock_guard guard(r.lock);
  auto it = r.windows.find(hwnd);
  return it == r.windows.end() ? nullptr : it->second;
}

// Returns a copy of the list, so a caller may create or destroy windows while walking it. A record
// in the copy can be destroyed meanwhile, which is why callers test its destroyed flag.
std::vector<WindowPtr> AllWindowRecords() {
  auto& r = Reg();
  std::lock_guard guard(r.lock);
  return r.order;
}

// The process slot fills the high bits and a counter the low ones; with 16 counter bits, slot 2
// and counter 5 would give 0x20005. When the counter wraps, 0 and handles still in the table are
// skipped. The handle is not in the table yet, but the counter has moved on, so another thread
// gets a different one.
HWND AllocateWindowHandle() {
  uint32_t slot = LocalProcessSlot();
  auto& r = Reg();
  std::lock_guard guard(r.lock);
  constexpr uint32_t mask = (1u << kWindowCounterBits) - 1;
  for (;;) {
    uint32_t counter = r.nextCounter++ & mask;
    if (counter == 0) continue;
    HWND h = (slot << kWindowCounterBits) | counter;
    if (!r.windows.count(h)) return h;
  }
}

bool IsTopLevel(const WindowRecord& w) { return !(w.style & WS_CHILD); }

POINT ClientOffset(const WindowRecord& w) {
  int frame = 0;
  int caption = 0;
  // One frame width applies, the sizing frame first. WS_CAPTION includes the WS_DLGFRAME bit, so a
  // captioned window without a sizing frame takes the dialog frame.
  if (w.style & WS_THICKFRAME) {
    frame = GetSystemMetrics(SM_CXFRAME);
  } else if (w.style & WS_DLGFRAME) {
    frame = GetSystemMetrics(SM_CXDLGFRAME);
  } else if (w.style & WS_BORDER) {
    frame = GetSystemMetrics(SM_CXBORDER);
  }
  // WS_CAPTION is two bits, so the whole mask is compared; a window with just WS_BORDER must not
  // get caption height.
  if (IsTopLevel(w) && (w.style & WS_CAPTION) == WS_CAPTION) caption = GetSystemMetrics(SM_CYCAPTION);
  int menu = (IsTopLevel(w) && w.menu && !w.menuHidden) ? GetSystemMetrics(SM_CYMENU) : 0;
  return POINT{frame, frame + caption + menu};
}

// Returns 0 for an unknown class, a child whose parent is not in this process, a creation message
// that refuses, or a window destroyed during its own start-up. With WS_CHILD, parent and menuOrId
// mean parent window and control id; otherwise they mean owner and menu.
HWND CreateWindowEx(DWORD exStyle, const std::string& className, const std::string& title,
                    DWORD style, int32_t x, int32_t y, int32_t width, int32_t height, HWND parent,
                    HMENU menuOrId, LPARAM createParam) {
  WNDCLASS wc;
  if (!GetClassInfo(className, &wc)) return 0;
  if ((style & WS_CHILD) && !FindWindowRecord(parent)) return 0;
  auto w = std::make_shared<WindowRecord>();
  w->hwnd = AllocateWindowHandle();
  w->className = wc.lpszClassName;
  w->classStyle = wc.style;
  w->classBrush = wc.hbrBackground;
  w->proc = wc.lpfnWndProc;
  w->text = title;
  // Visibility is held back until the ShowWindow call at the end, after the creation handlers have
  // run. The CREATESTRUCT still carries the style as requested.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  if (style & WS_CHILD) {
    w->parent = parent;
    w->id = static_cast<int>(menuOrId);
  } else {
    w->owner = parent;
    w->menu = menuOrId;
    if (!w->menu && !wc.lpszMenuName.empty()) w->menu = LoadMenu(wc.lpszMenuName);
  }
  x = DefaultOr(x, 32);
  y = DefaultOr(y, 32);
  // CW_USEDEFAULT becomes three quarters of the screen: a width of 1920 gives 1440.
  width = DefaultOr(width, GetSystemMetrics(SM_CXSCREEN) * 3 / 4);
  height = DefaultOr(height, GetSystemMetrics(SM_CYSCREEN) * 3 / 4);
  w->rect = RECT{x, y, x + width, y + height};
  w->normalRect = w->rect;
  w->thread = std::this_thread::get_id();
  w->queue = CurrentThreadQueue();
  {
    auto& r = Reg();
    std::lock_guard guard(r.lock);
    // The record has to be findable before WM_NCCREATE: DefWindowProc returns 0 for a handle it
    // cannot find, and that would count as a refusal.
    r.windows[w->hwnd] = w;
    r.order.push_back(w);
  }
  if (w->menu) AttachMenuToWindow(w->menu, w->hwnd);
  PublishIfTopLevel(*w);
  if (IsTopLevel(*w)) WatchSessionEnd();
  CREATESTRUCT cs;
  cs.lpCreateParams = createParam;
  cs.hMenu = menuOrId;
  cs.hwndParent = parent;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = style;
  // The names point into the caller's strings and cs lives on this stack frame, so a handler that
  // needs them after it returns must copy them.
  cs.lpszName = title.c_str();
  cs.lpszClass = className.c_str();
  cs.dwExStyle = exStyle;
  HWND h = w->hwnd;
  CurrentHost().windowCreated(h);
  // WM_NCCREATE refuses with 0 and WM_CREATE with -1. After a refused WM_NCCREATE, WM_CREATE is
  // not sent, but DestroyWindow still sends WM_DESTROY and WM_NCDESTROY.
  if (!SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return 0;
  }
  if (!IsWindow(h)) return 0;  // start-up destroyed it
  NotifyGeometry(h, true, true);
  if (style & WS_MAXIMIZE) ShowWindow(h, SW_SHOWMAXIMIZED);
  else if (style & WS_MINIMIZE) ShowWindow(h, SW_SHOWMINIMIZED);
  else if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return h;
}

// Turns false as soon as destruction marks the record, while IsLocalWindow stays true until
// RemoveTree erases it.
BOOL IsWindow(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  return w && !w->destroyed ? TRUE : FALSE;
}

bool IsLocalWindow(HWND hwnd) { return FindWindowRecord(hwnd) != nullptr; }

namespace {

void SendDestroyTree(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return;
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  // Read after the parent's WM_DESTROY, so children its handler destroyed are no longer listed.
  // Each remaining child is marked before its own message, which makes a nested DestroyWindow on
  // it return FALSE.
  for (HWND child : GetChildren(hwnd)) {
    auto c = FindWindowRecord(child);
    if (c && !c->destroyed) {
      c->destroyed = true;
      SendDestroyTree(child);
    }
  }
}

// A second walk, so that every window of the tree can still be looked up during WM_DESTROY.
// Children go first, and a parent gets WM_NCDESTROY once they are gone.
void RemoveTree(HWND hwnd) {
  for (HWND child : GetChildren(hwnd)) RemoveTree(child);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  KillTimersOfWindow(hwnd);
  ForgetWindowInput(hwnd);
  CurrentHost().windowDestroyed(hwnd);
  auto w = FindWindowRecord(hwnd);
  {
    auto& r = Reg();
    std::lock_guard guard(r.lock);
    r.windows.erase(hwnd);
    std::erase_if(r.order, [hwnd](const WindowPtr& p) { return p->hwnd == hwnd; });
  }
  // The pointer fetched before the erase keeps the record readable here. Publishing comes after
  // it, when the window has left the table.
  if (w) PublishIfTopLevel(*w);
}

}  // namespace

BOOL DestroyWindow(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  if (!w || w->destroyed) return FALSE;
  // Owned pop-ups (dialogs, boxes) go first.
  for (const auto& other : AllWindowRecords()) {
    // The flag is tested again at each step because destroying one pop-up can destroy others in
    // this copied list.
    if (other->owner == hwnd && !other->destroyed) DestroyWindow(other->hwnd);
  }
  // Set before any message goes out, so a handler that calls DestroyWindow on this window gets
  // FALSE instead of recursing.
  w->destroyed = true;
  if (w->style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    CurrentHost().windowChanged(hwnd);
  }
  SendDestroyTree(hwnd);
  RemoveTree(hwnd);
  if (w->menu) DetachMenuFromWindow(w->menu, hwnd);
  return TRUE;
}

LRESULT CallWindowProc(const WNDPROC& proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

// The swap leaves the previous procedure in the by-value parameter, which is returned for chaining
// through CallWindowProc. An unknown window gives an empty procedure.
WNDPROC SubclassWindow(HWND hwnd, WNDPROC proc) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return {};
  std::swap(w->proc, proc);
  return proc;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWL_ID: return w->id;
    case GWLP_USERDATA: return w->userData;
    // Any other index is a sparse per-window slot that reads 0 until set; no space has to be
    // reserved in the class.
    default: {
      auto it = w->extra.find(index);
      return it == w->extra.end() ? 0 : it->second;
    }
  }
}

// Returns the previous value, so 0 can mean either an unknown window or a value that was 0.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWL_STYLE: w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWL_ID: w->id = static_cast<int>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    default: w->extra[index] = value; break;
  }
  if (index == GWL_STYLE) CurrentHost().windowChanged(hwnd);
  return old;
}

BOOL SetWindowText(HWND hwnd, const std::string& text) {
  if (!IsWindow(hwnd)) return FALSE;
  // Goes through the window procedure, which may handle or refuse the text. GetWindowText reads
  // the record directly and sends no WM_GETTEXT.
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) ? TRUE : FALSE;
}

std::string GetWindowText(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  if (w) return w->text;
  // A top-level window of another process: the title its directory publishes.
  return TitleOfOtherProcessWindow(hwnd, JoinedBusSlot());
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(GetWindowText(hwnd).size()); }

std::string GetClassName(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  return w ? w->className : std::string();
}

// Climbs parents but not owners, so an owned dialog is its own top-level window. An unknown handle
// comes back unchanged.
HWND TopLevelWindowOf(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  while (w && w->parent) {
    hwnd = w->parent;
    w = FindWindowRecord(hwnd);
  }
  return hwnd;
}

HWND GetParent(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return 0;
  return w->parent ? w->parent : w->owner;
}

HWND GetOwner(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  return w ? w->owner : 0;
}

// Direct children in creation order, including those already marked destroyed; RemoveTree depends
// on that to find the children SendDestroyTree marked.
std::vector<HWND> GetChildren(HWND hwnd) {
  std::vector<HWND> out;
  for (const auto& w : AllWindowRecords()) {
    if (w->parent == hwnd) out.push_back(w->hwnd);
  }
  return out;
}

// Searches direct children only; with duplicate ids the one created first wins.
HWND GetDlgItem(HWND dialog, int id) {
  for (HWND child : GetChildren(dialog)) {
    if (GetDlgCtrlID(child) == id) return child;
  }
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  return w ? w->id : 0;
}

std::vector<HWND> GetLocalTopLevelWindows() {
  std::vector<HWND> out;
  for (const auto& w : AllWindowRecords()) {
    if (IsTopLevel(*w) && !w->destroyed) out.push_back(w->hwnd);
  }
  return out;
}

HWND FindWindow(const std::string& className, const std::string& title) {
  for (const auto& w : AllWindowRecords()) {
    if (!IsTopLevel(*w) || w->destroyed) continue;
    if (WindowMatches(w->className, w->text, className, title)) return w->hwnd;
  }
  return FindWindowOfOtherProcess(className, title, JoinedBusSlot());
}

HWND FindProcessWindow(int32_t processId, const std::string& className, const std::string& title) {
  // For this process the local table is the whole answer, with no fallback to the published
  // directories.
  if (processId == plat::GetCurrentProcessId()) {
    for (const auto& w : AllWindowRecords()) {
      if (IsTopLevel(*w) && !w->destroyed && WindowMatches(w->className, w->text, className, title)) return w->hwnd;
    }
    return 0;
  }
  return processId != 0 ? FindWindowOfOtherProcess(className, title, JoinedBusSlot(), processId) : 0;
}

namespace {

LRESULT DefaultText(WindowRecord& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:
      w.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      PublishIfTopLevel(w);
      CurrentHost().windowChanged(w.hwnd);
      return TRUE;
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      // wParam is the buffer size with the terminator: "Window" into 5 bytes copies 4 characters
      // and returns 4. Size 0 was turned away above because the unsigned subtraction would wrap.
      size_t n = std::min<size_t>(w.text.size(), wParam - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), w.text.data(), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    default:
      return static_cast<LRESULT>(w.text.size());
  }
}

LRESULT DefaultSysCommand(HWND hwnd, WPARAM wParam) {
  // The low four bits of a system command are not part of its code: 0xF063 is still SC_CLOSE,
  // 0xF060.
  switch (wParam & 0xFFF0) {
    case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    default: break;
  }
  return 0;
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return 0;
  switch (msg) {
    // CreateWindowEx takes 0 as a refusal, so a procedure that passes this message on needs TRUE
    // for its window to be created.
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return DefaultText(*w, msg, wParam, lParam);
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: DefaultPaint(hwnd); return 0;
    case WM_ERASEBKGND: return DefaultEraseBackground(*w, reinterpret_cast<DC*>(wParam));
    case WM_QUERYENDSESSION: return TRUE;
    case WM_SYSCOMMAND: return DefaultSysCommand(hwnd, wParam);
    case WM_SYSKEYDOWN:
      // Posted rather than sent, so the window is not closed while the key message is still being
      // handled.
      if (wParam == VK_F4) PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_MOUSEWHEEL:
      // An unhandled wheel message climbs one parent at a time until a procedure takes it or a
      // window without a parent ends it.
      if (w->parent) return SendMessage(w->parent, msg, wParam, lParam);
      return 0;
    case WM_SETCURSOR: return DefaultSetCursor(hwnd);
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: return -1;  // the list box takes its default action
    default: return 0;
  }
}

}  // namespace ui
