// A host for a program that a test starts as a real process: the real clock, message boxes and
// dialogs answered from lists the test gives and written, one line each, to a record file the
// test reads, file dialogs answered with the paths the test gives, and every other modal request
// cancelled. Chosen by the environment:
//   KX_UI_HOST=script          use this host
//   KX_UI_BOX_RECORD=<path>    append "<type in hex>|<caption>|<text>" for every box shown and
//                              "DIALOG|<template>" for every dialog shown
//   KX_UI_SOUND_RECORD=<path>  append "SOUND|<MessageBeep, Beep or PlaySound>|<type, frequency
//                              or flags in hex>|<sound file, empty for a stop>" for every sound
//   KX_UI_BOX_ANSWERS=1,2      answers in order (IDOK = 1, IDCANCEL = 2 ...); then the default
//   KX_UI_DIALOG_ANSWERS=FILESIZEBOX:101=5000,1;EXITBOX:2
//                              one entry per dialog, taken by the first dialog made from its
//                              template: "<id>=<text>" sets an item's text, "<id>+" / "<id>-"
//                              checks / unchecks a button, "key:<virtual-key code>" presses a
//                              key in the control that has the focus, "<id>" presses a button
//                              and ends the entry. A dialog with no entry left, or still open after its
//                              entries, gets Cancel pressed and is ended with IDCANCEL if it still
//                              stays, so an unattended program never waits on a dialog.
//                              A modeless dialog runs in the program's own loop and is left
//                              open: it is recorded and answered only when it has an entry
//                              ("SEARCHINGBOX:" records it and leaves it, "SEARCHINGBOX:2"
//                              presses Cancel in it as soon as it is made).
//   KX_UI_FILE_ANSWERS=a;b     the paths chosen in the file dialogs, in order; then Cancel. An
//                              answer "=" takes the name the dialog offers (in its folder when
//                              it has none). Each file dialog is recorded as
//                              "FILEDIALOG|<title>|<offered name>"
//   KX_UI_PRINT_ANSWERS=a.pdf;=
//                              the print and print-setup dialogs in order: a path prints to that
//                              PDF file (a letter sheet at 300 dots per inch, as the desktop
//                              host's PDF printer writes it), "=" takes the printer the dialog
//                              offers (the one chosen last); then Cancel. Each print dialog is
//                              recorded as "PRINTDIALOG|<Print or Print Setup>|<offered printer>"
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ui/window/host.h"

namespace ui {

class ProcessScriptHost : public Host {
 public:
  ProcessScriptHost(std::string recordPath, const std::string& answers,
                    const std::string& dialogAnswers = "", const std::string& fileAnswers = "",
                    const std::string& soundRecordPath = "", const std::string& printAnswers = "");

  ~ProcessScriptHost() override;

  // The host the environment asks for, or null when it asks for none.
  static std::unique_ptr<ProcessScriptHost> FromEnvironment();

  DWORD tickCount() override;
  void idle(IdleWait& wait) override { wait.waitForPost(wait.timeoutMs()); }
  void dialogShown(HWND dialog, const std::string& templateName) override;
  void modelessDialogShown(HWND dialog, const std::string& templateName) override;
  void showMessageBox(const MessageBoxRequest& request, std::function<void(int)> done) override;
  void showFileDialog(const FileDialogRequest& request, std::function<void(FileDialogResult)> done) override;
  void showPrintDialog(const PrintDialogRequest& request, std::function<void(PrintDialogResult)> done) override;
  // Printing to a file writes a PDF; there are no printer queues.
  std::shared_ptr<PrintSink> openPrinter(const PrintDialogResult& printer) override;

 private:
  struct DialogEntry {
    std::string templateName;
    std::vector<std::string> actions;
  };
  // Applies the first unused entry for the template; false when there is none.
  bool answerFromEntry(HWND dialog, const std::string& templateName);
  void record(const std::string& line) const;

  std::string recordPath_;
  bool recordsSounds_ = false;
  std::deque<int> answers_;
  std::deque<DialogEntry> dialogEntries_;
  std::deque<std::string> fileAnswers_;
  std::deque<std::string> printAnswers_;
};

}  // namespace ui
