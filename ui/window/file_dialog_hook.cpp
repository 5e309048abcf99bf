// Hooked file dialogs (see file_dialog_hook.h): the window class of the dialog with the
// messages the hook sends it, the notifications sent to the hook, and the session's state.
#include "ui/window/file_dialog_hook.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "ui/window/dialog.h"
#include "ui/window/host.h"
#include "ui/window/message_queue.h"

namespace ui {

// Backs a file dialog that has a hook with a hidden window, which answers the hook's messages, and
// a child dialog, which belongs to the hook. The session and the free functions share one state
// record, found through a map from window handle to state. A change of name, folder or filter is
// stored first and then sent to the hook, so a hook that asks back during the notification reads
// the new value. A press of OK or Cancel travels the other way: it is kept in the state until the
// session's user reads and clears it.
struct FileDialogState {
  OPENFILENAME* ofn = nullptr;
  HWND focusBefore = 0;  // given back when the dialog ends
  HWND window = 0;
  HWND hook = 0;
  std::string typedName;
  std::string folder;
  int filterIndex = 1;
  std::string okText;
  int pressed = 0;
};

namespace {

constexpr const char* kFileDialogClass = "#32770 file dialog";

std::map<HWND, std::shared_ptr<FileDialogState>>& States() {
  static auto* states = new std::map<HWND, std::shared_ptr<FileDialogState>>;
  return *states;
}

// The returned pointer shares ownership, so the state outlives a hook call that ends the session
// and removes the map entry.
std::shared_ptr<FileDialogState> StateOf(HWND window) {
  auto it = States().find(window);
  return it == States().end() ? nullptr : it->second;
}

// Copies into the caller's buffer of `size` bytes; the length the whole text needs.
LRESULT CopyOut(const std::string& text, WPARAM size, LPARAM buffer) {
  // With "report.txt" and a size of 5, this writes "repo" and a terminator, and the result is 11.
  // The test for a zero size also keeps size - 1 from wrapping around.
  if (buffer && size > 0) {
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(reinterpret_cast<char*>(buffer), text.data(), n);
    reinterpret_cast<char*>(buffer)[n] = '\0';
  }
  return static_cast<LRESULT>(text.size() + 1);
}

bool IsAbsolute(const std::string& path) {
  // A drive letter with a colon is enough, so "C:a.txt" counts as absolute although no slash
  // follows.
  return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

std::string FullPath(const FileDialogState& s) {
  // "a.txt" in "/docs" gives "/docs/a.txt", and "/docs/" gets no second separator. Without a
  // folder the name is returned as typed.
  if (IsAbsolute(s.typedName) || s.folder.empty()) return s.typedName;
  char last = s.folder.back();
  return s.folder + (last == '/' || last == '\\' ? "" : "/") + s.typedName;
}

LRESULT FileDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf(hwnd);
  // The constructor adds the state only after CreateWindowEx has returned, so messages sent during
  // creation take this default path.
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case CDM_GETSPEC: return CopyOut(s->typedName, wParam, lParam);
    case CDM_GETFILEPATH: return CopyOut(FullPath(*s), wParam, lParam);
    case CDM_GETFOLDERPATH: return CopyOut(s->folder, wParam, lParam);
    case CDM_SETCONTROLTEXT:
      // Only the OK button's text is kept, and a null pointer empties it. Other controls are
      // ignored.
      if (wParam == IDOK) s->okText = lParam ? reinterpret_cast<const char*>(lParam) : "";
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        s->pressed = LOWORD(wParam);
        // The press is only a stored flag, so a host waiting in idle must be woken before the
        // waiting loop can notice it.
        CurrentHost().wake();
      }
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void RegisterFileDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc;
    wc.lpszClassName = kFileDialogClass;
    wc.lpfnWndProc = FileDialogProc;
    RegisterClass(wc);
  });
}

// Sends a notification to the hook; true when it answered with a nonzero DWLP_MSGRESULT.
bool NotifyHook(const FileDialogState& s, UINT code, const std::string& file) {
  // A hook dialog that is gone cannot refuse anything.
  if (!IsWindow(s.hook)) return false;
  OFNOTIFY n;
  n.hdr.hwndFrom = s.window;
  n.hdr.code = code;
  n.lpOFN = s.ofn;
  // Points into the argument's own buffer, so the hook may use it only while the notification
  // runs.
  n.pszFile = file.c_str();
  // Cleared first, so an answer left from an earlier notification is not taken for this one.
  SetWindowLongPtr(s.hook, DWLP_MSGRESULT, 0);
  SendMessage(s.hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  return GetWindowLongPtr(s.hook, DWLP_MSGRESULT) != 0;
}

}  // namespace

FileDialogSession::FileDialogSession(OPENFILENAME* ofn, HWND owner, bool save)
    : state_(std::make_shared<FileDialogState>()) {
  RegisterFileDialogClass();
  auto& s = *state_;
  s.ofn = ofn;
  s.focusBefore = GetFocus();
  s.typedName = ofn->lpstrFile;
  s.folder = ofn->lpstrInitialDir;
  // Filters count from 1, so zero or a negative index selects the first.
  s.filterIndex = ofn->nFilterIndex > 0 ? ofn->nFilterIndex : 1;
  s.okText = save ? "&Save" : "&Open";
  // Hidden: the host presents the dialog; this window carries its messages.
  s.window = CreateWindowEx(0, kFileDialogClass, ofn->lpstrTitle, WS_POPUP, 0, 0, 480, 360, owner, 0);
  if (!s.window) return;
  // Must come before the hook's dialog is created, because its start-up code may already query
  // this window.
  States()[s.window] = state_;
  DialogTemplate extra;
  if (ofn->Flags & OFN_ENABLETEMPLATE) {
    // If the named template is not found, the hook still gets a dialog, just one without controls.
    if (const DialogTemplate* t = FindDialogTemplate(ofn->lpTemplateName)) extra = *t;
  }
  s.hook = CreateChildDialog(extra, s.window, ofn->lpfnHook, reinterpret_cast<LPARAM>(ofn));
  if (s.hook) NotifyHook(s, CDN_INITDONE, s.typedName);
}

FileDialogSession::~FileDialogSession() {
  if (state_->window) {
    // The map entry goes after the window, so messages sent during destruction still find their
    // state.
    DestroyWindow(state_->window);
    States().erase(state_->window);
  }
  if (state_->focusBefore && IsWindow(state_->focusBefore)) SetFocus(state_->focusBefore);
}

HWND FileDialogSession::window() const { return state_->window; }
HWND FileDialogSession::hook() const { return state_->hook; }
std::string FileDialogSession::okText() const { return state_->okText; }
int FileDialogSession::pressed() const { return state_->pressed; }
void FileDialogSession::clearPressed() { state_->pressed = 0; }
std::string FileDialogSession::typedName() const { return state_->typedName; }
int FileDialogSession::filterIndex() const { return state_->filterIndex; }

void FileDialogSession::answered(const std::string& typedName, int filterIndex) {
  auto& s = *state_;
  if (filterIndex != s.filterIndex) {
    s.filterIndex = filterIndex;
    // Written back to the caller's structure before the hook is told, so both see the new filter.
    if (s.ofn) s.ofn->nFilterIndex = filterIndex;
    NotifyHook(s, CDN_TYPECHANGE, s.typedName);
  }
  // A full path names the folder too; the name box shows the name.
  size_t slash = typedName.find_last_of("/\\");
  // "/docs/a.txt" becomes folder "/docs/" and name "a.txt", while the relative "sub/a.txt" stays
  // whole as the name. The folder goes first, so the name notification already sees the right
  // folder.
  if (IsAbsolute(typedName) && slash != std::string::npos) {
    FileDialogFolderChanged(s.window, typedName.substr(0, slash + 1));
    FileDialogNameTyped(s.window, typedName.substr(slash + 1));
  } else {
    FileDialogNameTyped(s.window, typedName);
  }
}

std::string FileDialogSession::filePath() const { return FullPath(*state_); }

bool FileDialogSession::hookRefuses(const std::string& path) { return NotifyHook(*state_, CDN_FILEOK, path); }

void FileDialogNameTyped(HWND fileDialog, const std::string& typedName) {
  auto s = StateOf(fileDialog);
  // An unchanged name sends nothing, so repeated reports from the host do not reach the hook
  // twice.
  if (!s || s->typedName == typedName) return;
  s->typedName = typedName;
  NotifyHook(*s, CDN_SELCHANGE, typedName);
}

void FileDialogFolderChanged(HWND fileDialog, const std::string& folder) {
  auto s = StateOf(fileDialog);
  if (!s || s->folder == folder) return;
  s->folder = folder;
  NotifyHook(*s, CDN_FOLDERCHANGE, FullPath(*s));
}

void FileDialogHelpPressed(HWND fileDialog) {
  if (auto s = StateOf(fileDialog)) NotifyHook(*s, CDN_HELP, FullPath(*s));
}

}  // namespace ui
