// A host for a program that a test starts as a real process: the real clock, message boxes
// answered from a list the test gives and written, one line each, to a record file the test
// reads, and every other modal request cancelled. Chosen by the environment:
//   KX_UI_HOST=script          use this host
//   KX_UI_BOX_RECORD=<path>    append "<type in hex>|<caption>|<text>" for every box shown
//   KX_UI_BOX_ANSWERS=1,2      answers in order (IDOK = 1, IDCANCEL = 2 ...); then the default
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "ui/window/host.h"

namespace ui {

class ProcessScriptHost : public Host {
 public:
  ProcessScriptHost(std::string recordPath, const std::string& answers);

  // The host the environment asks for, or null when it asks for none.
  static std::unique_ptr<ProcessScriptHost> FromEnvironment();

  DWORD tickCount() override;
  void idle(IdleWait& wait) override { wait.waitForPost(wait.timeoutMs()); }
  void showMessageBox(const MessageBoxRequest& request, std::function<void(int)> done) override;
  void showFileDialog(const FileDialogRequest&, std::function<void(FileDialogResult)> done) override {
    done(FileDialogResult{});
  }

 private:
  std::string recordPath_;
  std::deque<int> answers_;
};

}  // namespace ui
