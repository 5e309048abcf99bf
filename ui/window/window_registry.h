// Internal to the window layer: the record kept for each window of this process, the class
// table and the handle allocation. Other layer files reach windows only through these helpers.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ui/bus/message_bus_internal.h"
#include "ui/window/window.h"

namespace ui {

struct ThreadQueue;

// State of a built-in control (button, edit, list box ...) kept beside its window.
struct ControlState {
  virtual ~ControlState() = default;
};
struct DialogState;
struct WindowStore;  // ui/window/window_surface.cpp

struct WindowRecord {
  HWND hwnd = 0;
  std::string className;
  UINT classStyle = 0;
  uint32_t classBrush = 0;  // class background brush (ui/draw/gdi_handles.h), 0 = none
  WNDPROC proc;
  std::string text;
  std::string toolTip;  // SetWindowToolTip
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // screen coordinates for top-level windows, parent client for children
  HWND parent = 0;
  HWND owner = 0;
  HMENU menu = 0;
  bool menuHidden = false;
  int id = 0;
  LONG_PTR userData = 0;
  std::map<int, LONG_PTR> extra;
  int showState = 1;  // SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED
  RECT normalRect{};
  RECT invalid{};
  bool invalidPending = false;
  bool eraseNeeded = false;
  bool destroyed = false;
  std::thread::id thread;
  std::shared_ptr<ThreadQueue> queue;
  std::shared_ptr<ControlState> control;
  std::shared_ptr<DialogState> dialog;
  std::shared_ptr<WindowStore> store;  // backing store of a window that draws
};

using WindowPtr = std::shared_ptr<WindowRecord>;

WindowPtr FindWindowRecord(HWND hwnd);
// Windows of this process in creation order (children after parents).
std::vector<WindowPtr> AllWindowRecords();
bool IsTopLevel(const WindowRecord& w);
// Whether the window has its own scroll bar SB_HORZ or SB_VERT, and the room its bars take
// from the bottom and the right of its client area (ui/window/window_decorations.cpp).
bool HasWindowScrollBar(const WindowRecord& w, int bar);
SIZE ScrollBarRoom(const WindowRecord& w);
// Client rectangle of a window in its own coordinates and the offset of its client origin
// from the window's outer top-left corner.
POINT ClientOffset(const WindowRecord& w);
// Sends WM_SIZE/WM_MOVE for a geometry change.
void NotifyGeometry(HWND hwnd, bool moved, bool sized);

// Handle allocation: the high bits name this process on the message bus, the low bits count
// windows (ui/bus/message_bus_internal.h); a handle is never 0 and never reused while its window
// lives.
HWND AllocateWindowHandle();
// This process's slot on the message bus (joins the bus on first use, receiving into the
// windows of this process).
uint32_t LocalProcessSlot();

// The queue of the calling thread (created on first use).
std::shared_ptr<ThreadQueue> CurrentThreadQueue();
// Registers the classes of the built-in controls once.
void EnsureBuiltinClasses();
void RegisterDialogClass();
// Menus attached to windows (menu bars are redrawn through the host).
void AttachMenuToWindow(HMENU menu, HWND hwnd);
void DetachMenuFromWindow(HMENU menu, HWND hwnd);
// Input state that refers to a window (focus, capture, caret) is dropped with it.
void ForgetWindowInput(HWND hwnd);
LRESULT DefaultSetCursor(HWND hwnd);
// WM_PAINT left to the default procedure: validates the window, erasing when asked (through a
// context on its store when its class has a background brush or it has a store already).
void DefaultPaint(HWND hwnd);
// WM_ERASEBKGND left to the default procedure: fills the clip box of the context with the class
// background brush; 0 (not erased) without a brush or a context.
LRESULT DefaultEraseBackground(const WindowRecord& w, DC* dc);

}  // namespace ui
