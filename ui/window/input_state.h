// Keyboard and mouse state: key states (Shift, Ctrl, Caps Lock, Scroll Lock and the rest, with
// a virtual lock flag), focus, mouse capture, the cursor shape and position, and the caret.
// Key states follow the input messages as the program retrieves them.
#pragma once

#include <string>

#include "ui/window/window.h"

namespace ui {

// High bit set while the key is down; low bit = the toggle state (Caps Lock, Scroll Lock).
int16_t GetKeyState(int vk);
int16_t GetAsyncKeyState(int vk);
// Hosts and tests set a key's state directly (for example the lock flags).
void SetKeyDown(int vk, bool down);
void SetKeyToggled(int vk, bool toggled);

HWND SetCapture(HWND hwnd);  // returns the previous capture window
BOOL ReleaseCapture();       // sends WM_CAPTURECHANGED to the window that had it
HWND GetCapture();

// Cursors: the standard shapes and the program's own, by name.
enum : uint32_t { IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515,
                  IDC_SIZEWE = 32644, IDC_SIZENS = 32645 };
HCURSOR LoadCursor(uint32_t standardId);
HCURSOR LoadCursor(const std::string& resourceName);  // a custom shape, by name
std::string CursorName(HCURSOR cursor);               // "arrow", "wait", or the resource name
HCURSOR SetCursor(HCURSOR cursor);                    // returns the previous one
HCURSOR GetCursor();
// The hourglass while a scope runs, the previous cursor afterwards.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursor(IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};
BOOL SetCursorPos(int32_t x, int32_t y);
BOOL GetCursorPos(POINT* pt);

// The caret: one per thread, owned by a window; ShowCaret/HideCaret are counted.
BOOL CreateCaret(HWND hwnd, int32_t width, int32_t height);
BOOL DestroyCaret();
BOOL SetCaretPos(int32_t x, int32_t y);
BOOL GetCaretPos(POINT* pt);
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
struct CaretState {
  HWND owner = 0;
  POINT pos{};
  SIZE size{};
  int hideCount = 1;  // shown when 0
  bool blinkOn = true;
  bool blinkFrozen = false;
};
CaretState GetCaretState();
// Tests freeze the blinking (the caret then stays drawn while shown).
void FreezeCaretBlink(bool frozen);
UINT GetCaretBlinkTime();

// Internal to the layer: called for every input message taken from a queue.
void NoteInputMessage(const MSG& msg);
// The character a key gives with the current Shift, Ctrl and Caps Lock states (0: none).
uint32_t CharacterOfKey(UINT vk);

}  // namespace ui
