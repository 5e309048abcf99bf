// Windows: classes with window procedures, creation and destruction, texts, styles, geometry,
// placement, visibility, enabling, focus and painting requests. Every window belongs to the
// thread that created it; its messages go through that thread's queue (ui/window/message_queue.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/window/messages.h"
#include "ui/base/win_types.h"

namespace ui {

class DC;  // ui/draw/draw_dc.h

using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Window styles.
enum : DWORD {
  WS_OVERLAPPED = 0x00000000, WS_TABSTOP = 0x00010000, WS_GROUP = 0x00020000,
  WS_THICKFRAME = 0x00040000, WS_SYSMENU = 0x00080000, WS_HSCROLL = 0x00100000,
  WS_VSCROLL = 0x00200000, WS_DLGFRAME = 0x00400000, WS_BORDER = 0x00800000,
  WS_CAPTION = 0x00C00000, WS_MAXIMIZE = 0x01000000, WS_CLIPCHILDREN = 0x02000000,
  WS_CLIPSIBLINGS = 0x04000000, WS_DISABLED = 0x08000000, WS_VISIBLE = 0x10000000,
  WS_MINIMIZE = 0x20000000, WS_CHILD = 0x40000000, WS_POPUP = 0x80000000,
  WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
  WS_OVERLAPPEDWINDOW = 0x00CF0000,
  WS_EX_TOPMOST = 0x00000008,
};
// Class styles.
enum : UINT { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008, CS_OWNDC = 0x0020 };

constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000);

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc;
  HCURSOR hCursor = 0;
  // Brush the default procedure erases with (ui/draw/gdi_handles.h: a brush handle or a system
  // colour index + 1); 0: the program erases its background itself.
  uint32_t hbrBackground = 0;
  std::string lpszMenuName;
  std::string lpszClassName;
};

ATOM RegisterClass(const WNDCLASS& wc);
BOOL UnregisterClass(const std::string& className);
bool GetClassInfo(const std::string& className, WNDCLASS* out);

// Creates a window and sends it WM_NCCREATE and WM_CREATE; a WM_CREATE answer of -1 destroys it
// and the result is 0. For a child window `menuOrId` is its control id.
HWND CreateWindowEx(DWORD exStyle, const std::string& className, const std::string& title,
                    DWORD style, int32_t x, int32_t y, int32_t width, int32_t height, HWND parent,
                    HMENU menuOrId, LPARAM createParam = 0);
inline HWND CreateWindow(const std::string& className, const std::string& title, DWORD style,
                         int32_t x, int32_t y, int32_t width, int32_t height, HWND parent,
                         HMENU menuOrId, LPARAM createParam = 0) {
  return CreateWindowEx(0, className, title, style, x, y, width, height, parent, menuOrId,
                        createParam);
}
// Sends WM_DESTROY to the window and then its children, then WM_NCDESTROY; owned pop-ups go
// first. Destroying a window twice is harmless.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
bool IsLocalWindow(HWND hwnd);  // a window of this process

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(const WNDPROC& proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Replaces the window procedure (subclassing) and returns the previous one.
WNDPROC SubclassWindow(HWND hwnd, WNDPROC proc);

// Per-window values.
enum : int { GWL_STYLE = -16, GWL_EXSTYLE = -20, GWL_ID = -12, GWLP_USERDATA = -21,
             DWLP_MSGRESULT = 0, DWLP_USER = 8 };
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

BOOL SetWindowText(HWND hwnd, const std::string& text);
std::string GetWindowText(HWND hwnd);
int GetWindowTextLength(HWND hwnd);
std::string GetClassName(HWND hwnd);

HWND GetParent(HWND hwnd);
HWND GetOwner(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
std::vector<HWND> GetChildren(HWND hwnd);        // in creation (z) order
std::vector<HWND> GetLocalTopLevelWindows();     // windows of this process without a parent
// A top-level window by class and title (without regard to case; an empty one matches any):
// this process's windows first, then those of the user's other processes on the message bus.
HWND FindWindow(const std::string& className, const std::string& title);
// The same among the top-level windows of one process, this one or another on the bus (by its
// process id): several processes may show windows of the same class and title.
HWND FindProcessWindow(int32_t processId, const std::string& className, const std::string& title);

// Geometry. Top-level windows are in screen coordinates, children in their parent's client
// coordinates. The client area of a top-level window leaves out frame, caption and menu bar.
BOOL GetWindowRect(HWND hwnd, RECT* out);  // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* out);  // origin 0,0
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
BOOL MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, BOOL repaint);

inline constexpr HWND HWND_TOP = 0;
inline constexpr HWND HWND_TOPMOST = 0xFFFFFFFF;
inline constexpr HWND HWND_NOTOPMOST = 0xFFFFFFFE;
enum : UINT {
  SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOACTIVATE = 0x0010,
  SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080,
};
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                  UINT flags);
bool IsTopmost(HWND hwnd);

enum : int {
  SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3,
  SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8,
  SW_RESTORE = 9, SW_SHOWDEFAULT = 10,
};
// Returns whether it was visible before. For a window of another process, minimising,
// maximising and restoring are posted to it as the matching system command (FALSE returned).
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);

struct WINDOWPLACEMENT {
  UINT showCmd = SW_SHOWNORMAL;
  RECT rcNormalPosition{};
};
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* out);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT& wp);

BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns whether it was disabled before
BOOL IsWindowEnabled(HWND hwnd);

HWND SetFocus(HWND hwnd);  // sends WM_KILLFOCUS / WM_SETFOCUS; returns the previous focus
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);

// Painting requests. WM_PAINT is made up when the queue holds nothing else for the window.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase);
BOOL UpdateWindow(HWND hwnd);  // sends WM_PAINT at once when something is invalid
struct PAINTSTRUCT {
  DC* hdc = nullptr;  // the window's context, clipped to rcPaint, until EndPaint
  RECT rcPaint{};
  BOOL fErase = FALSE;
};
// Validates the window and reports the rectangle to repaint; sends WM_ERASEBKGND (wParam: the
// context) first when the invalidation asked for it. Returns the context (also in ps->hdc) that
// draws on the window's surface (ui/window/window_surface.h), clipped to the paint rectangle;
// EndPaint ends it and the host presents the result.
DC* BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// Presents a window's content: the host calls the painter of a window to fill an XRGB32 image
// of the client area (stride in pixels). Without a painter set (or after setting an empty one)
// the window's surface is presented (PresentWindowSurface, ui/window/window_surface.h).
using WindowPainter = std::function<void(HWND, uint32_t* pixels, int32_t width, int32_t height,
                                         int32_t stride)>;
void SetWindowPainter(WindowPainter painter);
const WindowPainter& GetWindowPainter();

// Screen rectangle helpers shared by the layer.
BOOL SetRect(RECT* r, int32_t left, int32_t top, int32_t right, int32_t bottom);
BOOL PtInRect(const RECT& r, POINT pt);
BOOL IntersectRect(RECT* out, const RECT& a, const RECT& b);
BOOL UnionRect(RECT* out, const RECT& a, const RECT& b);
BOOL OffsetRect(RECT* r, int32_t dx, int32_t dy);

}  // namespace ui
