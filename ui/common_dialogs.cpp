// File dialogs through the host, with the validation loop of the OK button.
#include "ui/common_dialogs.h"

#include <memory>
#include <optional>

#include "ui/host.h"
#include "ui/host_request.h"
#include "ui/message_queue.h"
#include "ui/modal_owner.h"
#include "ui/window.h"

namespace ui {
namespace {

// Both public dialogs end in Run, which copies the caller's structure into a host request, waits
// for the answer through AskHost, completes the name and lets the caller's callback judge it. A
// refusal loops back with the same request, updated from the last answer. Run writes to the
// caller's structure only once a name is accepted, so a cancel leaves its fields alone.
// ParseFilterPairs turns the NUL-separated filter text into the pairs the host receives.
std::optional<FileDialogResult> AskHost(const FileDialogRequest& request) {
  return AskHostModal<FileDialogResult>(
      [&](std::function<void(FileDialogResult)> done) { CurrentHost().showFileDialog(request, std::move(done)); });
}

std::string WithDefaultExtension(const std::string& path, const std::string& ext) {
  if (ext.empty()) return path;
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  // A dot counts only after the last separator: "a.b/data" with "KVR" gives "a.b/data.KVR", while
  // "data.txt" and "data." stay as they are.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path;
  return path + "." + ext;
}

BOOL Run(OPENFILENAME* ofn, bool save) {
  if (!ofn) return FALSE;
  ModalOwner modalOwner(ofn->hwndOwner);
  HWND top = modalOwner.window();
  FileDialogRequest request;
  request.owner = top;
  request.save = save;
  request.title = ofn->lpstrTitle;
  request.filters = ParseFilterPairs(ofn->lpstrFilter);
  request.filterIndex = ofn->nFilterIndex > 0 ? ofn->nFilterIndex : 1;
  request.initialFolder = ofn->lpstrInitialDir;
  request.fileName = ofn->lpstrFile;
  request.defaultExtension = ofn->lpstrDefExt;
  for (;;) {
    auto result = AskHost(request);
    if (!result || !result->ok) return FALSE;
    // The extension is added before the check, so the callback judges the very path that is handed
    // back.
    std::string path = WithDefaultExtension(result->path, ofn->lpstrDefExt);
    if (ofn->validate && !ofn->validate(path)) {
      request.fileName = result->path;  // the dialog stays with the typed name
      request.filterIndex = result->filterIndex;
      continue;
    }
    ofn->lpstrFile = path;
    ofn->nFilterIndex = result->filterIndex;
    return TRUE;
  }
}

}  // namespace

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
  // A part without a partner at the end is dropped: "A\0*.a\0B" gives one pair.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

BOOL GetOpenFileName(OPENFILENAME* ofn) { return Run(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return Run(ofn, true); }

}  // namespace ui
