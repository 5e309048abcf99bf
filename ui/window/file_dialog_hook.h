// Internal to the window layer: a file dialog with a hook (see common_dialogs.h). The session
// owns the layer's window of the dialog and the hook's dialog inside it, keeps what is typed,
// the folder and the filter, and tells the hook what happens.
#pragma once

#include <memory>
#include <string>

#include "ui/window/common_dialogs.h"

namespace ui {

struct FileDialogState;

class FileDialogSession {
 public:
  // Creates the windows and runs the hook's start (WM_INITDIALOG, CDN_INITDONE).
  FileDialogSession(OPENFILENAME* ofn, HWND owner, bool save);
  ~FileDialogSession();
  FileDialogSession(const FileDialogSession&) = delete;
  FileDialogSession& operator=(const FileDialogSession&) = delete;

  bool valid() const { return hook() != 0; }
  HWND window() const;
  HWND hook() const;
  std::string okText() const;

  // The program pressed OK or Cancel (IDOK / IDCANCEL posted to the window); 0 when not.
  int pressed() const;
  void clearPressed();
  std::string typedName() const;
  std::string filePath() const;  // the typed name in the folder shown
  int filterIndex() const;

  // The host's answer: the name typed and the filter chosen (CDN_TYPECHANGE, CDN_SELCHANGE).
  void answered(const std::string& typedName, int filterIndex);
  // OK with this path: CDN_FILEOK; true when the hook refuses it.
  bool hookRefuses(const std::string& path);

 private:
  std::shared_ptr<FileDialogState> state_;
};

}  // namespace ui
