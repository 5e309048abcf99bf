// The scripted host for tests: a clock the test drives, input injection (keys, characters,
// mouse, wheel), dialogs answered by template name from a script ("FILESIZEBOX: 2401=1024, OK"),
// message boxes and file dialogs answered from queues, and a record of everything shown.
//
// Dialog script steps, separated by commas:
//   2401=1024    type the text into control 2401 (an edit; a combo box selects the item)
//   2402         click control 2402 (button, check box, radio button)
//   2404#3       select item 3 of list or combo box 2404;  2404##3 double-clicks it
//   OK, Cancel   press the OK / Cancel button (Enter / Esc when there is none)
//   key:TAB      press a key on the focused control (TAB, RETURN, ESCAPE, UP, DOWN, LEFT,
//                RIGHT, SPACE, F1, HOME, END, PGUP, PGDN), with SHIFT+ or CTRL+ held
//   expect 2401=text   fail unless control 2401 shows the text
// A dialog still open when its steps are used up, an unscripted dialog, and a loop that would
// wait forever all raise ScriptError.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/window/host.h"

namespace ui {

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ControlValue {
  std::string className;
  std::string text;
  UINT check = 0;
  int selection = -1;
  bool enabled = true;
};

struct ShownDialog {
  std::string name;
  HWND hwnd = 0;
  std::map<int, ControlValue> initial;  // when the dialog started to run
  std::map<int, ControlValue> final;    // when it ended
  int defaultId = 0;                    // default button at the end
};

struct ShownBox {
  MessageBoxRequest request;
  int answer = 0;
};

struct ShownFileDialog {
  FileDialogRequest request;
  FileDialogResult answer;
};

struct ShownPrintDialog {
  PrintDialogRequest request;
  PrintDialogResult answer;
};

class ScriptedHost : public Host {
 public:
  ScriptedHost();
  ~ScriptedHost() override;

  // Clock. With auto-advance (the default) a loop that waits for a timer jumps to it.
  DWORD now() const { return now_; }
  void advance(DWORD ms) { now_ += ms; }
  void setAutoAdvance(bool on) { autoAdvance_ = on; }

  // Scripts.
  void scriptDialog(const std::string& script);  // "NAME: step, step, ..."
  void answerBox(int result);                    // IDOK, IDYES ... (0: the default button)
  // The next message box is answered by `answer`, called while the box is shown.
  void answerBoxWith(std::function<int(const MessageBoxRequest&)> answer);
  void answerFileDialog(const std::string& path, int filterIndex = 0);  // "" cancels
  void answerFileDialogWith(std::function<FileDialogResult(const FileDialogRequest&)> answer);
  // The next file dialog gets no answer from the host: queued actions act on the hook's
  // controls and type names (FileDialogNameTyped) until the program's hook ends it.
  void leaveFileDialogOpen();
  // The next print dialog chooses this printer ("" cancels; unanswered dialogs cancel too).
  void answerPrintDialog(const std::string& deviceName, const PrinterMetrics& metrics = PrinterMetrics{},
                         int copies = 1);
  // Runs `action` the next time a loop of this thread is idle (a person acting).
  void queueAction(std::function<void()> action);

  // Input, posted now to the focused window (or the given window).
  void keyDown(UINT vk, HWND target = 0);
  void keyUp(UINT vk, HWND target = 0);
  void pressKey(UINT vk, HWND target = 0);  // down, up
  void typeChars(const std::string& text, HWND target = 0);
  void mouse(HWND target, UINT msg, int x, int y, WPARAM keys = 0);
  void wheel(HWND target, int delta, int x = 0, int y = 0, WPARAM keys = 0);

  // Records.
  const std::vector<ShownDialog>& dialogs() const { return dialogs_; }
  const std::vector<ShownBox>& boxes() const { return boxes_; }
  const std::vector<ShownFileDialog>& fileDialogs() const { return fileDialogs_; }
  const std::vector<ShownPrintDialog>& printDialogs() const { return printDialogs_; }
  // Every printer opened for printing, in order, with the pages sent to it.
  const std::vector<std::shared_ptr<MemoryPrintSink>>& printers() const { return printers_; }

  // Host interface.
  DWORD tickCount() override { return now_; }
  void idle(IdleWait& wait) override;
  void windowChanged(HWND hwnd) override;
  void dialogShown(HWND dialog, const std::string& templateName) override;
  void showMessageBox(const MessageBoxRequest& request, std::function<void(int)> done) override;
  void showFileDialog(const FileDialogRequest& request, std::function<void(FileDialogResult)> done) override;
  void showPrintDialog(const PrintDialogRequest& request, std::function<void(PrintDialogResult)> done) override;
  std::shared_ptr<PrintSink> openPrinter(const PrintDialogResult& printer) override;

 private:
  struct Action {
    HWND dialog = 0;  // 0: any loop
    std::function<void()> run;
  };
  void runStep(HWND dialog, const std::string& step);
  std::map<int, ControlValue> snapshot(HWND dialog) const;
  ShownDialog* recordOf(HWND dialog);

  DWORD now_ = 1000;
  bool autoAdvance_ = true;
  std::map<std::string, std::deque<std::vector<std::string>>> scripts_;
  std::deque<Action> actions_;
  std::vector<HWND> scriptedDialogs_;
  std::deque<std::function<int(const MessageBoxRequest&)>> boxAnswers_;
  std::deque<std::function<std::optional<FileDialogResult>(const FileDialogRequest&)>> fileAnswers_;
  std::vector<ShownDialog> dialogs_;
  std::vector<ShownBox> boxes_;
  std::vector<ShownFileDialog> fileDialogs_;
  std::deque<PrintDialogResult> printAnswers_;
  std::vector<ShownPrintDialog> printDialogs_;
  std::vector<std::shared_ptr<MemoryPrintSink>> printers_;
};

}  // namespace ui
