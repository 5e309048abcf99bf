// The Qt 6 host: top-level windows become Qt windows with a menu bar and a client canvas that
// shows the window's pixels (through the window painter) and routes input into the window's
// queue; so do owner-drawn buttons and lists, bitmap buttons, windows of the program's own
// classes and static controls the program paints, while the other controls are Qt widgets;
// windows drawn into outside WM_PAINT are shown again on the next turn of a loop; dialogs are built from their control windows with Qt widgets at the template's geometry
// and kept in sync with the control model; boxes and file dialogs are Qt dialogs; the layer's
// waits run Qt's event loop. Works with a display and offscreen (QT_QPA_PLATFORM=offscreen),
// and saves any window, dialogs included, to a PNG.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/window/host.h"

class QWidget;

namespace ui {

class QtHost : public Host {
 public:
  // Creates the QApplication when none exists yet. Becomes the current host.
  QtHost();
  ~QtHost() override;
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  // The Qt widget that presents a window (its top-level frame for top-level windows).
  QWidget* widgetOf(HWND hwnd) const;
  // Renders the window (with its menu bar, controls and caret) into a PNG file.
  bool saveWindowPng(HWND hwnd, const std::string& path);
  // Called on every idle turn of a loop, before waiting (tests act on widgets from here).
  void setIdleHook(std::function<void(HWND modalWindow)> hook);

  DWORD tickCount() override;
  void idle(IdleWait& wait) override;
  void poll() override;
  void wake() override;
  void windowCreated(HWND hwnd) override;
  void windowDestroyed(HWND hwnd) override;
  void windowChanged(HWND hwnd) override;
  // After a paint the canvas shows again only what the paint drew.
  void windowPainted(HWND hwnd) override;
  void windowInvalidated(HWND hwnd) override;
  void menuChanged(HWND hwnd) override;
  void showMessageBox(const MessageBoxRequest& request, std::function<void(int)> done) override;
  void showFileDialog(const FileDialogRequest& request, std::function<void(FileDialogResult)> done) override;
  void closeFileDialog(HWND fileDialog) override;
  void showPrintDialog(const PrintDialogRequest& request, std::function<void(PrintDialogResult)> done) override;
  std::shared_ptr<PrintSink> openPrinter(const PrintDialogResult& printer) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};

}  // namespace ui
