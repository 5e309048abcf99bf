// Key states, focus and activation, mouse capture, cursor and caret.
#include "ui/window/input_state.h"

#include <array>
#include <map>
#include <mutex>

#include "ui/window/host.h"
#include "ui/window/message_queue.h"
#include "ui/window/window_registry.h"

namespace ui {
namespace {

// Holds the input state of the process in one record behind one lock: keys, focus, activation,
// capture, cursor and caret. Key states change as input messages pass through NoteInputMessage,
// and CharacterOfKey reads them to turn a key into a character. The lock is not recursive, so
// functions release it before they send messages or call the host, whose code may call back in
// here. The new state is already stored by then, so such a call sees the new values.
struct InputState {
  std::mutex lock;
  std::array<uint8_t, 256> keys{};  // bit 0x80 down, bit 0x01 toggled
  HWND focus = 0;
  HWND active = 0;
  HWND capture = 0;
  HCURSOR cursor = 0;
  POINT cursorPos{};
  std::map<HCURSOR, std::string> cursorNames;
  HCURSOR nextCursor = 1;
  CaretState caret;
};

InputState& S() {
  static InputState* s = new InputState;
  return *s;
}

struct StandardCursor {
  uint32_t id;
  const char* name;
};
constexpr StandardCursor kStandardCursors[] = {
    {IDC_ARROW, "arrow"}, {IDC_IBEAM, "ibeam"}, {IDC_WAIT, "wait"},
    {IDC_CROSS, "cross"}, {IDC_SIZEWE, "sizewe"}, {IDC_SIZENS, "sizens"},
};

}  // namespace

int16_t GetKeyState(int vk) {
  auto& s = S();
  std::lock_guard guard(s.lock);
  uint8_t k = s.keys[vk & 0xFF];
  // The down bit lands in the sign bit, so callers test for a negative value. A key both down and
  // toggled gives 0x8001.
  return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

int16_t GetAsyncKeyState(int vk) { return GetKeyState(vk); }

void SetKeyDown(int vk, bool down) {
  auto& s = S();
  std::lock_guard guard(s.lock);
  auto& k = s.keys[vk & 0xFF];
  k = static_cast<uint8_t>(down ? (k | 0x80) : (k & ~0x80));
}

void SetKeyToggled(int vk, bool toggled) {
  auto& s = S();
  std::lock_guard guard(s.lock);
  auto& k = s.keys[vk & 0xFF];
  k = static_cast<uint8_t>(toggled ? (k | 0x01) : (k & ~0x01));
}

void NoteInputMessage(const MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Must be read before the key is marked down. A held key repeats its key-down message, and
      // only the first may flip the lock state.
      bool wasDown = GetKeyState(static_cast<int>(msg.wParam)) < 0;
      SetKeyDown(static_cast<int>(msg.wParam), true);
      if (!wasDown && (msg.wParam == VK_CAPITAL || msg.wParam == VK_SCROLL)) {
        SetKeyToggled(static_cast<int>(msg.wParam), !(GetKeyState(static_cast<int>(msg.wParam)) & 1));
      }
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      SetKeyDown(static_cast<int>(msg.wParam), false);
      break;
    case WM_LBUTTONDOWN: SetKeyDown(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: SetKeyDown(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: SetKeyDown(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: SetKeyDown(VK_RBUTTON, false); break;
    default: break;
  }
}

uint32_t CharacterOfKey(UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  // Caps Lock counts by its toggle bit, Shift and Ctrl by whether they are held.
  bool caps = GetKeyState(VK_CAPITAL) & 1;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl+C gives 'C' - 'A' + 1 = 3, whatever Shift and Caps Lock say.
    if (ctrl) return vk - 'A' + 1;
    // Shift and Caps Lock cancel each other: either one alone gives 'A' (65), both or neither give
    // 'a' (97).
    return (shift != caps) ? vk : vk + ('a' - 'A');
  }
  // Ctrl with any key other than a letter gives no character, Enter and Tab included.
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') {
    // Indexed by the digit, so Shift+2 picks the entry at index 2, '@'.
    static constexpr char kShifted[] = ")!@#$%^&*(";
    return shift ? static_cast<uint32_t>(kShifted[vk - '0']) : vk;
  }
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    default: return 0;
  }
}

HWND SetFocus(HWND hwnd) {
  auto& s = S();
  HWND old;
  {
    std::lock_guard guard(s.lock);
    old = s.focus;
  }
  if (hwnd == old) return old;
  // The focus stays where it was when the target window does not exist.
  if (hwnd && !IsWindow(hwnd)) return 0;
  {
    std::lock_guard guard(s.lock);
    s.focus = hwnd;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
  // The WM_KILLFOCUS handler may have moved the focus or destroyed the window. The new window is
  // told only if it still has the focus.
  if (hwnd && IsWindow(hwnd) && GetFocus() == hwnd) SendMessage(hwnd, WM_SETFOCUS, old, 0);
  if (hwnd) CurrentHost().windowChanged(hwnd);
  return old;
}

HWND GetFocus() {
  auto& s = S();
  std::lock_guard guard(s.lock);
  return s.focus;
}

HWND GetActiveWindow() {
  auto& s = S();
  std::lock_guard guard(s.lock);
  return s.active;
}

HWND SetActiveWindow(HWND hwnd) {
  auto& s = S();
  HWND old;
  {
    std::lock_guard guard(s.lock);
    old = s.active;
    s.active = hwnd;
  }
  // Activating the window that is already active sends nothing. Otherwise the old window hears
  // first, and each message names the other window.
  if (old != hwnd) {
    if (old && IsWindow(old)) SendMessage(old, WM_ACTIVATE, 0, static_cast<LPARAM>(hwnd));
    if (hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_ACTIVATE, 1, static_cast<LPARAM>(old));
  }
  return old;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

HWND SetCapture(HWND hwnd) {
  auto& s = S();
  std::lock_guard guard(s.lock);
  HWND old = s.capture;
  s.capture = hwnd;
  return old;
}

BOOL ReleaseCapture() {
  auto& s = S();
  HWND old;
  {
    std::lock_guard guard(s.lock);
    old = s.capture;
    // Cleared before the message goes out, so a handler that releases the capture again finds none
    // and the calls do not recurse.
    s.capture = 0;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  auto& s = S();
  std::lock_guard guard(s.lock);
  return s.capture;
}

HCURSOR LoadCursor(uint32_t standardId) {
  for (const auto& c : kStandardCursors) {
    // Goes through the name, so a standard shape and a load by the same name share one handle.
    if (c.id == standardId) return LoadCursor(std::string(c.name));
  }
  return 0;
}

HCURSOR LoadCursor(const std::string& name) {
  auto& s = S();
  std::lock_guard guard(s.lock);
  for (const auto& [h, n] : s.cursorNames) {
    // Loading a name twice returns the same handle. New handles count up from 1, which leaves 0
    // for no cursor.
    if (n == name) return h;
  }
  HCURSOR h = s.nextCursor++;
  s.cursorNames[h] = name;
  return h;
}

std::string CursorName(HCURSOR cursor) {
  auto& s = S();
  std::lock_guard guard(s.lock);
  auto it = s.cursorNames.find(cursor);
  return it == s.cursorNames.end() ? std::string() : it->second;
}

HCURSOR SetCursor(HCURSOR cursor) {
  auto& s = S();
  HCURSOR old;
  {
    std::lock_guard guard(s.lock);
    old = s.cursor;
    s.cursor = cursor;
  }
  // The cursor belongs to no window here, so the change is reported on the active window, if there
  // is one.
  if (HWND f = GetActiveWindow()) CurrentHost().windowChanged(f);
  return old;
}

HCURSOR GetCursor() {
  auto& s = S();
  std::lock_guard guard(s.lock);
  return s.cursor;
}

BOOL SetCursorPos(int32_t x, int32_t y) {
  auto& s = S();
  std::lock_guard guard(s.lock);
  s.cursorPos = POINT{x, y};
  return TRUE;
}

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  auto& s = S();
  std::lock_guard guard(s.lock);
  *pt = s.cursorPos;
  return TRUE;
}

LRESULT DefaultSetCursor(HWND hwnd) {
  WNDCLASS wc;
  auto w = FindWindowRecord(hwnd);
  // FALSE means that the window is unknown or its class has no cursor, and the current cursor then
  // stays.
  if (w && GetClassInfo(w->className, &wc) && wc.hCursor) {
    SetCursor(wc.hCursor);
    return TRUE;
  }
  return FALSE;
}

void ForgetWindowInput(HWND hwnd) {
  auto& s = S();
  std::lock_guard guard(s.lock);
  if (s.focus == hwnd) s.focus = 0;
  if (s.active == hwnd) s.active = 0;
  if (s.capture == hwnd) s.capture = 0;
  // Drops the caret with its window but keeps the freeze flag, which is a setting of its own.
  if (s.caret.owner == hwnd) s.caret = CaretState{.blinkFrozen = s.caret.blinkFrozen};
}

BOOL CreateCaret(HWND hwnd, int32_t width, int32_t height) {
  if (!IsWindow(hwnd)) return FALSE;
  auto& s = S();
  std::lock_guard guard(s.lock);
  bool frozen = s.caret.blinkFrozen;
  // Replaces any earlier caret. The new one starts at 0,0 with a hide count of 1, so it stays
  // hidden until the first ShowCaret.
  s.caret = CaretState{hwnd, {}, {width, height}, 1, true, frozen};
  return TRUE;
}

BOOL DestroyCaret() {
  auto& s = S();
  HWND owner;
  {
    std::lock_guard guard(s.lock);
    owner = s.caret.owner;
    if (!owner) return FALSE;
    s.caret = CaretState{.blinkFrozen = s.caret.blinkFrozen};
  }
  // The owner was copied out above, since the caret record is already reset when the host is told.
  CurrentHost().windowInvalidated(owner);
  return TRUE;
}

BOOL SetCaretPos(int32_t x, int32_t y) {
  auto& s = S();
  std::lock_guard guard(s.lock);
  if (!s.caret.owner) return FALSE;
  s.caret.pos = POINT{x, y};
  return TRUE;
}

BOOL GetCaretPos(POINT* pt) {
  auto& s = S();
  std::lock_guard guard(s.lock);
  if (!pt) return FALSE;
  *pt = s.caret.pos;
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  auto& s = S();
  std::lock_guard guard(s.lock);
  // A zero handle means whichever window owns the caret; any other window is turned away.
  if (!s.caret.owner || (hwnd && hwnd != s.caret.owner)) return FALSE;
  // The count stops at 0, so extra calls are not saved up. Two HideCaret calls on a new caret make
  // it 3, and three ShowCaret calls are then needed.
  if (s.caret.hideCount > 0) --s.caret.hideCount;
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  auto& s = S();
  std::lock_guard guard(s.lock);
  if (!s.caret.owner || (hwnd && hwnd != s.caret.owner)) return FALSE;
  ++s.caret.hideCount;
  return TRUE;
}

CaretState GetCaretState() {
  auto& s = S();
  std::lock_guard guard(s.lock);
  return s.caret;
}

void FreezeCaretBlink(bool frozen) {
  auto& s = S();
  std::lock_guard guard(s.lock);
  s.caret.blinkFrozen = frozen;
  // Set in both directions, so a caret frozen in its off phase does not stay invisible.
  s.caret.blinkOn = true;
}

UINT GetCaretBlinkTime() { return 530; }

}  // namespace ui
