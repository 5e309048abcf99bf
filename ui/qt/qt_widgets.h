// Internal to the Qt host: the widgets that present windows and controls, and the table that
// maps window handles to them.
#pragma once

#include <QMenuBar>
#include <QScrollBar>
#include <QWidget>
#include <functional>
#include <map>

#include "ui/window/controls.h"
#include "ui/base/win_types.h"

namespace ui::qthost {

// The client area of a window: shows the window's pixels and posts input to its queue.
class Canvas : public QWidget {
 public:
  Canvas(HWND hwnd, QWidget* parent, bool dialogBackground);
  HWND hwnd() const { return hwnd_; }
  // Whether the canvas shows the window's own pixels (a dialog's shows the host's background).
  bool showsWindowPixels() const { return !dialogBackground_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override;

 private:
  HWND hwnd_;
  bool dialogBackground_;
};

// A top-level window: menu bar over the client canvas.
class Frame : public QWidget {
 public:
  Frame(HWND hwnd, bool dialog);
  HWND hwnd() const { return hwnd_; }
  Canvas* canvas() const { return canvas_; }
  QMenuBar* menuBar() const { return bar_; }
  int menuHeight() const;
  // Menu bar, client canvas and the room the window's own scroll bars take right of and below it.
  void layoutChildren(int clientWidth, int clientHeight, QSize scrollBars = {});
  // Asks the window for its track sizes (WM_GETMINMAXINFO) and holds this frame to them.
  void holdToTrackSizes();
  // Whether Qt's loop still owes this window a repaint it was asked for (the repaint stays
  // asked for). Pixels of its store may then be older than the window's.
  bool repaintOwed();

 protected:
  bool event(QEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  // The user minimizing or restoring the window reaches it as the system command.
  void changeEvent(QEvent*) override;

 private:
  // What the window's outer size adds to this frame's size (its caption, borders and menu, less
  // the menu bar shown here).
  QSize outerExtra() const;

  HWND hwnd_;
  Canvas* canvas_;
  QMenuBar* bar_;
  QSize scrollBars_;
  bool askingRepaint_ = false;
  bool repaintAsked_ = false;
};

// Everything the host keeps per window.
struct Entry {
  QWidget* widget = nullptr;  // Frame for top-level windows, the control widget for children
  QWidget* client = nullptr;  // where child windows are placed
  ControlKind kind = ControlKind::None;
  QScrollBar* scrollBars[2] = {nullptr, nullptr};  // the window's own bars, SB_HORZ and SB_VERT
};

struct WidgetTable {
  std::map<HWND, Entry> entries;
  int syncing = 0;  // > 0 while the host itself changes widgets (their signals are ignored)
};
WidgetTable& Table();

// Creates the widget of a child control (a Canvas for the program's own window classes).
QWidget* CreateControlWidget(HWND hwnd, ControlKind kind, QWidget* parent);
// Copies the control's state (text, check, items, selection, range ...) into its widget. A
// canvas is shown again whole unless `damageOnly` (after a paint: the drawn part is shown).
void SyncControl(HWND hwnd, ControlKind kind, QWidget* widget, bool damageOnly = false);
// Posts the user's actions on a scroll bar to `target` as WM_HSCROLL / WM_VSCROLL with the
// SB_ codes and lParam `from` (the control, or 0 for a window's own bar).
void ConnectScrollBar(QScrollBar* bar, HWND target, LPARAM from);
// Posts a key event of a widget to the window as WM_KEYDOWN / WM_KEYUP.
void PostKey(HWND hwnd, QKeyEvent* event, bool down);

struct SyncGuard {
  SyncGuard() { ++Table().syncing; }
  ~SyncGuard() { --Table().syncing; }
};
inline bool Syncing() { return Table().syncing > 0; }

}  // namespace ui::qthost
