// The host interface: what a presentation (the scripted test host or the Qt host) gives the
// toolkit-free core. The core calls it to wait for input, to learn the time, to show windows,
// menus, dialogs and boxes, and to run modal requests that finish asynchronously.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/draw/print_job.h"
#include "ui/base/win_types.h"

namespace ui {

// Passed to Host::idle when a message loop has nothing to deliver.
class IdleWait {
 public:
  virtual ~IdleWait() = default;
  // Ticks until the next timer is due (INFINITE_WAIT when none).
  virtual DWORD timeoutMs() const = 0;
  // The dialog or box whose modal loop is waiting (0 outside modal loops).
  virtual HWND modalWindow() const = 0;
  // Blocks this thread until a message is posted to its queue or `realMs` milliseconds of real
  // time pass; returns whether something arrived.
  virtual bool waitForPost(DWORD realMs) = 0;
};
inline constexpr DWORD INFINITE_WAIT = 0xFFFFFFFF;

struct MessageBoxRequest {
  HWND owner = 0;
  std::string text;
  std::string caption;
  UINT type = 0;  // MB_* flags (ui/window/message_box.h)
};

struct FileDialogRequest {
  HWND owner = 0;
  bool save = false;
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;  // (description, patterns)
  int filterIndex = 1;                                        // 1-based
  std::string initialFolder;
  std::string fileName;  // initial name or pattern
  std::string defaultExtension;
  // With a hook: the layer's window of the dialog (the host reports typing to it), the hook's
  // dialog with the program's extra controls (shown with the file dialog), the OK text.
  HWND fileDialog = 0;
  HWND hookDialog = 0;
  std::string okText;
  bool showHelp = false;  // a Help button that reports to FileDialogHelpPressed
};
struct FileDialogResult {
  bool ok = false;
  std::string path;
  int filterIndex = 1;
};

// The port of a printer that prints to a file: its device name is the file's path.
inline constexpr char kFilePort[] = "FILE:";

struct PrintDialogRequest {
  HWND owner = 0;
  bool setupOnly = false;       // the print-setup dialog: a printer and its sheet, nothing printed
  bool returnDefault = false;   // answer with the default printer without showing anything
  std::string deviceName;       // the printer chosen last time ("" for the default)
  std::string portName;         // its port: "FILE:" when deviceName is the file printed to
  std::string outputFile;       // offered for printing to a file when no printer is known
  int copies = 1;
  bool pageNumbers = false;     // a page range can be chosen
  int fromPage = 0, toPage = 0, minPage = 0, maxPage = 0;
};
struct PrintDialogResult {
  bool ok = false;
  std::string deviceName;  // printer queue, or the file when printing to a file
  std::string portName;    // "FILE:" when printing to a file
  PrinterMetrics metrics;
  int copies = 1;
  bool pageRange = false;
  int fromPage = 0, toPage = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Clock of the window layer (timers, message times).
  virtual DWORD tickCount() = 0;
  // A message loop has nothing to deliver. The host delivers input or waits (see IdleWait).
  virtual void idle(IdleWait& wait) = 0;
  // Non-blocking: deliver pending input (PeekMessage).
  virtual void poll() {}
  // Wakes the owning thread from idle(); callable from any thread.
  virtual void wake() {}

  // Window life and changes (text, geometry, visibility, enabling, control state).
  virtual void windowCreated(HWND) {}
  virtual void windowDestroyed(HWND) {}
  virtual void windowChanged(HWND) {}
  // A WM_PAINT of the window ended (what it drew is in the window's store): by default as any
  // change of the window.
  virtual void windowPainted(HWND hwnd) { windowChanged(hwnd); }
  virtual void windowInvalidated(HWND) {}
  virtual void menuChanged(HWND) {}
  // A dialog made from the named template has been initialised and is about to run.
  virtual void dialogShown(HWND /*dialog*/, const std::string& /*templateName*/) {}
  // A modeless dialog made from the named template has been created; it runs in the program's
  // own message loop and asks nothing.
  virtual void modelessDialogShown(HWND /*dialog*/, const std::string& /*templateName*/) {}

  // Modal requests: the host answers by calling `done` (at once or later); the core pumps
  // messages until then.
  virtual void showMessageBox(const MessageBoxRequest& request, std::function<void(int)> done) = 0;
  virtual void showFileDialog(const FileDialogRequest& request,
                              std::function<void(FileDialogResult)> done) = 0;
  // The file dialog was ended by the program (its hook pressed OK or Cancel): no answer is
  // expected any more.
  virtual void closeFileDialog(HWND /*fileDialog*/) {}
  // The print and print-setup dialogs; without printers the answer is Cancel.
  virtual void showPrintDialog(const PrintDialogRequest& /*request*/,
                               std::function<void(PrintDialogResult)> done) {
    done(PrintDialogResult{});
  }
  // Where the pages for a chosen printer go; null when it cannot be opened.
  virtual std::shared_ptr<PrintSink> openPrinter(const PrintDialogResult& /*printer*/) { return nullptr; }
};

// The host of this process. Without one set, a headless default host runs on the real clock
// and answers every box with its default button and every file dialog with Cancel.
Host& CurrentHost();
void SetHost(Host* host);  // nullptr restores the default host

}  // namespace ui
