// Per-thread message queues: get, peek, post, send, dispatch, WM_QUIT, waiting, and the depth of
// nested window-procedure calls. Posted and sent messages are delivered first, then WM_PAINT for
// invalid windows, then WM_TIMER (at most one pending per timer).
#pragma once

#include "ui/window/window.h"

namespace ui {

enum : UINT { PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001 };

// Returns FALSE for WM_QUIT (its wParam is the exit code), TRUE otherwise.
BOOL GetMessage(MSG* msg, HWND filter = 0, UINT first = 0, UINT last = 0);
BOOL PeekMessage(MSG* msg, HWND filter, UINT first, UINT last, UINT remove);
// Blocks until a message could be delivered.
BOOL WaitMessage();
// Posts to a window of any thread of this process, or of another process through the bus.
// Posting never blocks.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Calls the window procedure (directly on the owning thread, else waits for that thread).
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DispatchMessage(const MSG* msg);
// Turns a key-down into WM_CHAR when the key gives a character.
BOOL TranslateMessage(const MSG* msg);

DWORD GetMessageTime();
// The layer's clock in milliseconds (the host's clock: real, or driven by a test).
DWORD GetTickCount();

// How many window-procedure calls are active on this thread (1 inside a top-level message).
int GetDispatchDepth();
// How many modal loops (dialogs, boxes, menus) are running on this thread.
int GetModalDepth();

// Runs a modal loop until `done` returns true: messages are dispatched to every window of the
// thread (input for other windows than `modalWindow` and its children is dropped while they are
// disabled). A WM_QUIT ends the loop and is posted again for the outer loop; it returns false.
bool RunModalLoop(HWND modalWindow, const std::function<bool()>& done);

// A standard main loop: GetMessage, accelerators, the modeless dialog, Translate, Dispatch.
// With `idleWindow` set, WM_USER is sent to it whenever the queue is empty (idle mode).
int RunMessageLoop(HWND accelWindow = 0, HACCEL accel = 0, HWND idleWindow = 0);

}  // namespace ui
