// File dialogs through the host, with the validation loop of the OK button.
#include "ui/window/common_dialogs.h"

#include <memory>
#include <optional>

#include "ui/window/host.h"
#include "ui/window/file_dialog_hook.h"
#include "ui/window/host_request.h"
#include "ui/window/message_queue.h"
#include "ui/window/modal_owner.h"
#include "ui/window/window.h"

namespace ui {
namespace {

// Runs the open and save dialogs as a loop: the caller's structure becomes a host request, the
// host or the hook's session supplies a name, and the name is checked before it is written back. A
// refused name goes into the same request for another round. Cancel ends the loop without this
// code writing to the structure.
std::optional<FileDialogResult> AskHost(const FileDialogRequest& request, FileDialogSession* session) {
  std::function<bool()> stop;
  if (session) stop = [session] { return session->pressed() != 0; };
  return AskHostModal<FileDialogResult>(
      [&](std::function<void(FileDialogResult)> done) { CurrentHost().showFileDialog(request, std::move(done)); },
      stop);
}

// A dot counts as an extension only after the last slash: with "txt", "C:\data.v1\report" becomes
// "C:\data.v1\report.txt", while "report.dat" stays as it is.
std::string WithDefaultExtension(const std::string& path, const std::string& ext) {
  if (ext.empty()) return path;
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path;
  return path + "." + ext;
}

FileDialogRequest RequestOf(const OPENFILENAME& ofn, HWND owner, bool save) {
  FileDialogRequest request;
  request.owner = owner;
  request.save = save;
  request.title = ofn.lpstrTitle;
  request.filters = ParseFilterPairs(ofn.lpstrFilter);
  request.filterIndex = ofn.nFilterIndex > 0 ? ofn.nFilterIndex : 1;
  request.initialFolder = ofn.lpstrInitialDir;
  request.fileName = ofn.lpstrFile;
  request.defaultExtension = ofn.lpstrDefExt;
  return request;
}

// One round of the dialog: the name and filter when OK was pressed (by the person through the
// host, or by the program's hook), nothing for Cancel.
std::optional<std::pair<std::string, int>> AskForName(FileDialogRequest& request, FileDialogSession* session) {
  // Read again each round, because the request outlives the round and the session may hold a new
  // caption by then.
  if (session) request.okText = session->okText();
  auto result = AskHost(request, session);
  // A press recorded by the session wins over anything the host answered, and the host's dialog
  // then has to be closed from here.
  if (session && session->pressed()) {
    CurrentHost().closeFileDialog(session->window());
    int pressed = session->pressed();
    // Without this the next round would see the old press and end at once.
    session->clearPressed();
    if (pressed != IDOK) return std::nullopt;
    return std::make_pair(session->filePath(), session->filterIndex());
  }
  if (!result || !result->ok) return std::nullopt;
  if (!session) return std::make_pair(result->path, result->filterIndex);
  // The session gets the host's answer first and is then asked for the name, so its view of the
  // choice is the one that counts.
  session->answered(result->path, result->filterIndex);
  return std::make_pair(session->filePath(), session->filterIndex());
}

BOOL Run(OPENFILENAME* ofn, bool save) {
  if (!ofn) return FALSE;
  ModalOwner modalOwner(ofn->hwndOwner);
  FileDialogRequest request = RequestOf(*ofn, modalOwner.window(), save);
  std::unique_ptr<FileDialogSession> session;
  if (ofn->Flags & OFN_ENABLEHOOK) {
    session = std::make_unique<FileDialogSession>(ofn, modalOwner.window(), save);
    if (!session->valid()) return FALSE;
    request.fileDialog = session->window();
    request.hookDialog = session->hook();
    request.showHelp = (ofn->Flags & OFN_SHOWHELP) != 0;
  }
  for (;;) {
    auto chosen = AskForName(request, session.get());
    if (!chosen) return FALSE;
    const auto& [typed, filterIndex] = *chosen;
    // The extension is added before the checks, so the hook and the callback judge the same path
    // that is returned. The hook goes first, and if it refuses, the callback is not called.
    std::string path = WithDefaultExtension(typed, ofn->lpstrDefExt);
    bool refused = (session && session->hookRefuses(path)) || (ofn->validate && !ofn->validate(path));
    if (refused) {
      request.fileName = typed;  // the dialog stays with the typed name
      request.filterIndex = filterIndex;
      continue;
    }
    ofn->lpstrFile = path;
    ofn->nFilterIndex = filterIndex;
    return TRUE;
  }
}

}  // namespace

// "Text\0*.txt\0All\0*.*\0" gives (Text, *.txt) and (All, *.*). An empty part ends the list, and a
// last description without a pattern is dropped.
std::vector<std::pair<std::string, std::string>> ParseFilterPairs(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < filter.size()) {
    size_t end = filter.find('\0', start);
    if (end == std::string::npos) end = filter.size();
    if (end == start) break;  // the double terminator
    parts.push_back(filter.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

BOOL GetOpenFileName(OPENFILENAME* ofn) { return Run(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return Run(ofn, true); }

}  // namespace ui
