// Document files, the view window and the frame: its windows, layout, status line, command
// routing and the document file commands.
#include "addons/framework/doc_view.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "platform/file.h"
#include "platform/ini_file.h"
#include "platform/staged_copy.h"
#include "ui/draw/draw_dc.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/help.h"
#include "ui/window/menu.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace addons {
namespace {

// Runs a single-document program's main window: one frame drives one document and one view that it
// holds by reference. Messages enter Frame::WindowProc, where the message table comes first;
// commands go through RunCommand along a route of tables, after which menus, buttons and tool bars
// are brought in line with the command states. Layout stacks tool row, docked bars, view and
// status line, and runs again whenever one of them is shown or hidden. Opening and saving both end
// in FileDone, which updates the recent files and the title. Tool bars must be added before
// Create, which makes their windows.
constexpr int kToolHeight = 24;
constexpr int kStatusHeight = 20;
constexpr int kToolWidth = 56;
constexpr char kRecentSection[] = "Recent File List";

std::string FileTitle(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// "Name (*.x)|*.x||" as the common dialog's NUL-separated pairs.
std::string DialogFilter(const std::string& filter) {
  std::string out;
  // "A (*.x)|*.x||" becomes "A (*.x)", NUL, "*.x", NUL, NUL. The NULs lie inside the string, so
  // its size counts, not the first NUL.
  for (char c : filter) out += c == '|' ? '\0' : c;
  return out;
}

// The file dialog's request for the document's file type.
ui::OPENFILENAME FileRequest(ui::HWND owner, const DocumentFileType& type, const std::string& name, ui::DWORD flags) {
  ui::OPENFILENAME ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = DialogFilter(type.filter);
  ofn.lpstrDefExt = type.extension;
  ofn.lpstrFile = name;
  ofn.Flags = ui::OFN_HIDEREADONLY | flags;
  return ofn;
}

}  // namespace

bool Document::OpenFile(const std::string& path) {
  plat::StagedCopy::RemoveLeftOver(path);  // what a save stopped part-way left beside the file
  std::string contents;
  if (!plat::ReadWholeFile(path, &contents)) return false;
  if (!Load(std::vector<std::uint8_t>(contents.begin(), contents.end()))) return false;
  // Set only once the contents are accepted, so a refused file leaves the old name; set before
  // OnDocumentLoaded, which can therefore use pathName().
  path_ = path;
  OnDocumentLoaded();
  return true;
}

// The new contents go whole into a copy beside the file and replace it in one rename, so that a
// save cut short (the program killed, the disk full) leaves the file the user had.
bool Document::SaveFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = Save();
  if (!plat::StagedCopy::WriteWhole(path, bytes.data(), bytes.size())) return false;
  // A failed save keeps the previous name, so a failed Save As does not tie the document to the
  // new path.
  path_ = path;
  return true;
}

ui::LRESULT View::WindowProc(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) {
  return ui::DefWindowProc(hwnd_, msg, wParam, lParam);
}

Frame::Frame(Options options, Document& document, View& view)
    : options_(std::move(options)), document_(document), view_(view) {
  // At least one pane text exists even with statusPanes 0, so status_[0] is valid; StatusHeight
  // still keeps the line hidden then.
  status_.resize(static_cast<std::size_t>(std::max(1, options_.statusPanes)));
  fileCommands_.add({ID_FILE_NEW, [this] { FileNew(); }, {}});
  fileCommands_.add({ID_FILE_OPEN, [this] { FileOpen(""); }, {}});
  fileCommands_.add({ID_FILE_SAVE, [this] { FileSave(false); }, {}});
  fileCommands_.add({ID_FILE_SAVE_AS, [this] { FileSave(true); }, {}});
  // All the recent commands are registered once, and the update handler enables those with a file
  // behind them: with two files, items 0 and 1 are enabled, 2 and 3 are not.
  for (int i = 0; i < kRecentFiles; ++i) {
    fileCommands_.add({ID_FILE_MRU_FIRST + static_cast<ui::UINT>(i),
                       [this, i] {
                         if (static_cast<std::size_t>(i) < recent_.size()) FileOpen(recent_[static_cast<std::size_t>(i)]);
                       },
                       [this, i](CommandState& s) { s.enabled = static_cast<std::size_t>(i) < recent_.size(); }});
  }
  // Posted, not sent, so the running command finishes first and a WM_CLOSE handler in the message
  // table gets its say.
  fileCommands_.add({ID_APP_EXIT, [this] { ui::PostMessage(hwnd_, ui::WM_CLOSE, 0, 0); }, {}});
  fileCommands_.add({ID_VIEW_TOOLBAR, [this] { ShowToolRow(!toolRowShown_); },
                     [this](CommandState& s) { s.checked = toolRowShown_; }});
  fileCommands_.add({ID_VIEW_STATUS_BAR, [this] { ShowStatusLine(!statusShown_); },
                     [this](CommandState& s) { s.checked = statusShown_; }});
  // Without a help file these ids are not listed here, so their menu items keep their state unless
  // another table lists them.
  if (!options_.helpFile.empty()) {
    constexpr ui::UINT kHelpOnHelp = 4;
    const std::pair<ui::UINT, ui::UINT> help[] = {{ID_HELP_INDEX, ui::HELP_CONTENTS}, {ID_HELP_USING, kHelpOnHelp},
                                                  {ID_HELP, ui::HELP_CONTENTS}, {ID_CONTEXT_HELP, ui::HELP_CONTENTS}};
    for (const auto& [id, command] : help) {
      // The init capture copies command, because a structured binding cannot be captured directly
      // in C++17.
      fileCommands_.add({id, [this, command = command] { ui::WinHelp(hwnd_, options_.helpFile, command, 0); }, {}});
    }
  }
  LoadRecent();
}

// The tool bars are reached through plain pointers, so they must outlive the frame. Their changed
// callbacks hold this frame and are cut before the windows go. The window may already be gone
// after WM_CLOSE, hence the IsWindow test, and the bitmaps are released after the buttons that
// show them.
Frame::~Frame() {
  for (ToolBar* bar : toolBars_) bar->changed = nullptr;
  if (ui::IsWindow(hwnd_)) ui::DestroyWindow(hwnd_);
  toolBitmaps_.clear();
}

bool Frame::Create(int x, int y, int width, int height) {
  ui::WNDCLASS frameClass;
  frameClass.lpszClassName = options_.className;
  frameClass.lpfnWndProc = [this](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
    // Messages arrive before CreateWindow returns, and WindowProc needs the handle for them, so it
    // is taken from the first one.
    if (m == ui::WM_NCCREATE) hwnd_ = h;
    return WindowProc(m, w, l);
  };
  frameClass.hbrBackground = 16;  // the button-face colour under the tool row and status line
  // A class left under this name would carry a procedure bound to another frame, so it is removed
  // before registering.
  ui::UnregisterClass(options_.className);
  ui::RegisterClass(frameClass);
  ui::WNDCLASS viewClass;
  viewClass.style = ui::CS_DBLCLKS;
  viewClass.lpszClassName = options_.className + "View";
  viewClass.lpfnWndProc = [this](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
    if (m == ui::WM_NCCREATE) view_.hwnd_ = h;
    return view_.WindowProc(m, w, l);
  };
  ui::UnregisterClass(viewClass.lpszClassName);
  ui::RegisterClass(viewClass);
  const ui::HMENU menu = options_.menuName.empty() ? 0 : ui::LoadMenu(options_.menuName);
  hwnd_ = ui::CreateWindow(options_.className, options_.title, options_.style, x, y, width, height, 0, menu);
  if (!hwnd_) return false;
  int left = 0;
  for (const ToolButton& t : options_.tools) {
    // A gap creates no window and moves the next button 8 pixels to the right.
    if (t.id == 0) {
      left += 8;
      continue;
    }
    const int width = ToolButtonWidth(t, kToolWidth);
    buttons_.emplace_back(t.id, CreateToolButton(hwnd_, t, ui::RECT{left, 0, left + width, kToolHeight}, toolBitmaps_));
    left += width;
  }
  for (ToolBar* bar : toolBars_) {
    if (!bar->Create(hwnd_)) return false;
    // Hooked up only after the bar's own creation; from then on a change of the bar lays the frame
    // out again.
    bar->changed = [this] { Layout(); };
  }
  // The size is a placeholder that Layout replaces, and the view's procedure stores the handle.
  ui::CreateWindow(options_.className + "View", "", ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_HSCROLL, 0, ToolRowHeight(),
                   10, 10, hwnd_, 0xE900);
  Layout();
  UpdateTitle();
  UpdateCommandStates();
  return true;
}

ui::HWND Frame::toolButton(ui::UINT id) const {
  for (const auto& [i, h] : buttons_)
    if (i == id) return h;
  return 0;
}

// Both heights drop to 0 when the part is hidden or not configured, so Layout and painting need no
// separate test for it.
int Frame::ToolRowHeight() const { return options_.tools.empty() || !toolRowShown_ ? 0 : kToolHeight; }
int Frame::StatusHeight() const { return options_.statusPanes > 0 && statusShown_ ? kStatusHeight : 0; }

void Frame::ShowToolRow(bool show) {
  toolRowShown_ = show;
  for (const auto& [id, button] : buttons_) ui::ShowWindow(button, show ? ui::SW_SHOW : ui::SW_HIDE);
  Layout();
}

void Frame::ShowStatusLine(bool show) {
  statusShown_ = show;
  Layout();
  // With the line hidden Layout returns before invalidating anything, so the repaint is asked for
  // here.
  ui::InvalidateRect(hwnd_, nullptr, ui::TRUE);
}

int Frame::DockedToolBarHeight() const {
  int height = 0;
  for (const ToolBar* bar : toolBars_)
    if (!bar->floating() && bar->visible()) height += bar->height();
  return height;
}

// Works from the top down, then gives the view what is left. With a client height of 400, a tool
// row of 24, one docked bar of 30 and a status line of 20, the view starts at 54 and is 326 high.
void Frame::Layout() {
  ui::RECT r{};
  ui::GetClientRect(hwnd_, &r);
  int top = ToolRowHeight();
  for (ToolBar* bar : toolBars_) {
    if (bar->floating() || !bar->visible()) continue;
    bar->PlaceDocked(top, r.right);
    top += bar->height();
  }
  // A window too low for its bars would give a negative height, so it stops at 0.
  const int height = std::max(0, r.bottom - top - StatusHeight());
  // WM_SIZE can come while the frame is being created, before the view has a window.
  if (view_.hwnd()) ui::MoveWindow(view_.hwnd(), 0, top, r.right, height, ui::TRUE);
  if (StatusHeight() == 0) return;
  ui::RECT status{0, r.bottom - StatusHeight(), r.right, r.bottom};
  ui::InvalidateRect(hwnd_, &status, ui::TRUE);
}

void Frame::SetStatusText(int pane, const std::string& text) {
  // A pane number out of range is ignored. While the line is hidden the text is still kept, and
  // shows when the line comes back.
  if (pane < 0 || static_cast<std::size_t>(pane) >= status_.size()) return;
  status_[static_cast<std::size_t>(pane)] = text;
  ui::RECT r{};
  ui::GetClientRect(hwnd_, &r);
  ui::RECT status{0, r.bottom - StatusHeight(), r.right, r.bottom};
  ui::InvalidateRect(hwnd_, &status, ui::TRUE);
}

const std::string& Frame::StatusText(int pane) const {
  // The result is a reference, so the empty text must outlive the call.
  static const std::string none;
  return pane >= 0 && static_cast<std::size_t>(pane) < status_.size() ? status_[static_cast<std::size_t>(pane)] : none;
}

std::string Frame::Prompt(ui::UINT id) const {
  auto it = options_.prompts.find(id);
  if (it == options_.prompts.end()) return "";
  // "Opens a file\nOpen" gives "Opens a file"; without a line feed find returns npos and the whole
  // text is taken.
  return it->second.substr(0, it->second.find('\n'));
}

void Frame::MenuSelect(ui::UINT id, ui::UINT flags, bool closed) {
  if (options_.statusPanes == 0) return;
  if (closed) {
    if (textBeforeMenus_) SetStatusText(0, *textBeforeMenus_);
    textBeforeMenus_.reset();
    return;
  }
  // Saved at the first highlighted item only; otherwise the next item would save the previous
  // prompt as the pane's own text. Text set in pane 0 while menus are open is overwritten when
  // they close.
  if (!textBeforeMenus_) textBeforeMenus_ = status_[0];
  // For a submenu the low word of the message is a position, not a command id, so no prompt is
  // looked up.
  SetStatusText(0, flags & (ui::MF_POPUP | ui::MF_SEPARATOR) ? "" : Prompt(id));
}

void Frame::PaintStatus() {
  ui::PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even with the status line hidden, because they validate the
  // window; otherwise WM_PAINT would keep coming.
  ui::DC* dc = ui::BeginPaint(hwnd_, &ps);
  if (dc && StatusHeight() > 0) {
    ui::RECT r{};
    ui::GetClientRect(hwnd_, &r);
    const int top = r.bottom - StatusHeight();
    dc->fillRect(ui::Rect{0, top, r.right, r.bottom}, ui::Brush::solid(ui::RGB(192, 192, 192)));
    dc->setBkMode(ui::TRANSPARENT);
    // Pane 0 takes what the others leave; the others are 12 average characters each, each in
    // a sunken frame (shadow above and left, light below and right).
    const int paneWidth = 12 * dc->getTextMetrics().tmAveCharWidth + 8;
    const ui::Brush shadow = ui::Brush::solid(ui::RGB(128, 128, 128)), light = ui::Brush::solid(ui::RGB(255, 255, 255));
    int right = r.right;
    // Runs from the last pane down to pane 1. With an average character width of 7 a pane is 92
    // wide, so three panes in a width of 600 put pane 2 at 508 and pane 1 at 416. With one pane
    // the body never runs.
    for (std::size_t i = status_.size(); i-- > 1;) {
      right -= paneWidth;
      const int x0 = right + 1, x1 = right + paneWidth - 2, y0 = top + 1, y1 = r.bottom - 2;
      dc->fillRect(ui::Rect{x0, y0, x1, y0 + 1}, shadow);
      dc->fillRect(ui::Rect{x0, y0, x0 + 1, y1}, shadow);
      dc->fillRect(ui::Rect{x0, y1, x1 + 1, y1 + 1}, light);
      dc->fillRect(ui::Rect{x1, y0, x1 + 1, y1 + 1}, light);
      dc->textOut(right + 4, top + 3, status_[i]);
    }
    dc->textOut(4, top + 3, status_[0]);
  }
  ui::EndPaint(hwnd_, &ps);
}

// Built anew for each use, so a table set later counts at once. The frame's own commands stand
// before the file commands, so a program can replace New or Open by listing the id with a handler.
// application_ may be null; the route skips null tables.
CommandRoute Frame::Route() const {
  CommandRoute route;
  route.append(&view_.commands());
  route.append(&document_.commands());
  route.append(&commands_);
  route.append(&fileCommands_);
  route.append(application_);
  return route;
}

bool Frame::RunCommand(ui::UINT id) const {
  // Also true for a disabled command that a table takes and drops.
  const bool ran = Route().run(id);
  if (ran && afterCommand) afterCommand(id);
  const_cast<Frame*>(this)->UpdateCommandStates();
  return ran;
}

std::optional<CommandState> Frame::StateOf(ui::UINT id) const { return Route().state(id); }

void Frame::UpdateRecentItems(ui::HMENU menu) {
  // The recent files stand as items ID_FILE_MRU_FIRST ... in the menu that holds the first one,
  // one per file ("&1 name"); without files the first keeps its text, disabled.
  for (int i = 0, n = ui::GetMenuItemCount(menu); i < n; ++i) {
    if (ui::HMENU sub = ui::GetSubMenu(menu, i)) {
      UpdateRecentItems(sub);
      continue;
    }
    if (ui::GetMenuItemID(menu, i) != ID_FILE_MRU_FIRST) continue;
    // Items added by an earlier run go first, so repeated calls do not pile up; the first item
    // stays to mark the place.
    for (int k = 1; k < kRecentFiles; ++k) ui::DeleteMenu(menu, ID_FILE_MRU_FIRST + static_cast<ui::UINT>(k), ui::MF_BYCOMMAND);
    if (recent_.empty()) {
      // Only the text comes back here; the grey follows from the command state in
      // UpdateCommandStates.
      if (!recentText_.empty()) ui::ModifyMenu(menu, ID_FILE_MRU_FIRST, ui::MF_BYCOMMAND | ui::MF_STRING, ID_FILE_MRU_FIRST, recentText_);
      return;
    }
    // Taken once, before the first file name overwrites the menu's original text.
    if (recentText_.empty()) recentText_ = ui::GetMenuText(menu, ID_FILE_MRU_FIRST, ui::MF_BYCOMMAND);
    for (std::size_t k = 0; k < recent_.size(); ++k) {
      const auto id = ID_FILE_MRU_FIRST + static_cast<ui::UINT>(k);
      const std::string text = "&" + std::to_string(k + 1) + " " + FileTitle(recent_[k]);
      if (k == 0) {
        ui::ModifyMenu(menu, id, ui::MF_BYCOMMAND | ui::MF_STRING, id, text);
      } else {
        // Inserted by position after the first: with that at position 5, the second file goes to 6
        // and the third to 7.
        ui::InsertMenu(menu, static_cast<ui::UINT>(i) + static_cast<ui::UINT>(k), ui::MF_BYPOSITION | ui::MF_STRING, id, text);
      }
    }
    // The inserted items have made the loop's item count stale, so the search ends here.
    return;
  }
}

void Frame::UpdateCommandStates() {
  if (!hwnd_) return;
  const CommandRoute route = Route();
  // A std::function, so that the lambda can call itself for submenus.
  std::function<void(ui::HMENU)> walk = [&](ui::HMENU menu) {
    for (int i = 0, n = ui::GetMenuItemCount(menu); i < n; ++i) {
      if (ui::HMENU sub = ui::GetSubMenu(menu, i)) {
        walk(sub);
        continue;
      }
      const ui::UINT id = ui::GetMenuItemID(menu, i);
      const std::optional<CommandState> s = route.state(id);
      // Items no table lists keep the state they have.
      if (!s) continue;
      // A new text replaces the whole item: the grey and the check mark are put on after it.
      if (s->text && *s->text != ui::GetMenuText(menu, id, ui::MF_BYCOMMAND))
        ui::ModifyMenu(menu, id, ui::MF_BYCOMMAND | ui::MF_STRING, id, *s->text);
      ui::EnableMenuItem(menu, id, s->enabled ? ui::MF_ENABLED : ui::MF_GRAYED);
      ui::CheckMenuItem(menu, id, s->checked ? ui::MF_CHECKED : ui::MF_UNCHECKED);
    }
  };
  if (ui::HMENU menu = ui::GetMenu(hwnd_)) {
    // Must come before the walk, so that newly inserted recent items get their state too.
    UpdateRecentItems(menu);
    walk(menu);
  }
  for (const auto& [id, button] : buttons_) ApplyToolButtonState(button, route.state(id));
  for (ToolBar* bar : toolBars_) bar->ApplyStates(route);
}

void Frame::UpdateTitle() {
  std::string title = options_.title;
  // With the title "Prog" this gives "Prog - a.kxy", or "Prog - Untitled" while the document has
  // no path.
  if (options_.titleWithDocument) title += " - " + (document_.pathName().empty() ? std::string("Untitled") : FileTitle(document_.pathName()));
  ui::SetWindowText(hwnd_, title);
}

void Frame::FileNew() {
  // Clearing the path first makes the next Save ask for a name.
  document_.setPathName("");
  document_.OnNewDocument();
  UpdateTitle();
}

void Frame::FileOpen(const std::string& given) {
  // Copied, because given may refer to an element of recent_, which AddRecent rearranges before
  // its last use. An empty path means ask the user; cancelling changes nothing.
  std::string path = given;
  if (path.empty()) {
    ui::OPENFILENAME ofn = FileRequest(hwnd_, options_.fileType, "", ui::OFN_FILEMUSTEXIST);
    if (!ui::GetOpenFileName(&ofn)) return;
    path = ofn.lpstrFile;
  }
  FileDone(document_.OpenFile(path), path, "Failed to open document.");
}

void Frame::FileSave(bool askName) {
  std::string path = document_.pathName();
  // A document without a path takes the Save As way even for a plain Save; the dialog is offered
  // the bare file name.
  if (askName || path.empty()) {
    ui::OPENFILENAME ofn =
        FileRequest(hwnd_, options_.fileType, path.empty() ? "" : FileTitle(path), ui::OFN_OVERWRITEPROMPT);
    if (!ui::GetSaveFileName(&ofn)) return;
    path = ofn.lpstrFile;
  }
  FileDone(document_.SaveFile(path), path, "Failed to save document.");
}

void Frame::FileDone(bool ok, const std::string& path, const char* failure) {
  // A failure leaves the recent files and the title as they were.
  if (!ok) {
    ui::MessageBox(hwnd_, failure, options_.title, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return;
  }
  AddRecent(path);
  UpdateTitle();
}

void Frame::AddRecent(const std::string& path) {
  // Moves the path to the front without a duplicate: a, b, c, d becomes c, a, b, d after opening
  // c, and e, a, b, c after opening a new e. Paths are compared as exact text.
  recent_.erase(std::remove(recent_.begin(), recent_.end(), path), recent_.end());
  recent_.insert(recent_.begin(), path);
  if (recent_.size() > kRecentFiles) recent_.resize(kRecentFiles);
  SaveRecent();
}

void Frame::LoadRecent() {
  if (options_.profileFile.empty()) return;
  for (int i = 1; i <= kRecentFiles; ++i) {
    char text[1024] = {};
    plat::GetPrivateProfileString(kRecentSection, ("File" + std::to_string(i)).c_str(), "", text, sizeof text,
                                  options_.profileFile.c_str());
    // Empty entries are skipped, so the list closes up over gaps.
    if (*text) recent_.emplace_back(text);
  }
}

void Frame::SaveRecent() const {
  if (options_.profileFile.empty()) return;
  std::vector<std::pair<std::string, std::optional<std::string>>> values;
  // One value per slot, File1 to File4; slots past the end of the list go in without a text, so
  // the call covers the whole list.
  for (int i = 0; i < kRecentFiles; ++i) {
    std::optional<std::string> v;
    if (static_cast<std::size_t>(i) < recent_.size()) v = recent_[static_cast<std::size_t>(i)];
    values.emplace_back("File" + std::to_string(i + 1), v);
  }
  plat::WritePrivateProfileValues(kRecentSection, values, options_.profileFile.c_str());
}

ui::LRESULT Frame::WindowProc(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) {
  // A handler found here replaces the case below entirely; one for WM_DESTROY, for example, must
  // post the quit message itself.
  if (auto it = messages_.find(msg); it != messages_.end()) return it->second(wParam, lParam);
  switch (msg) {
    case ui::WM_COMMAND:
      RunCommand(ui::LOWORD(wParam));
      return 0;
    case ui::WM_INITMENUPOPUP:
    case ui::WM_INITMENU:
      // Runs before the menu is shown, so its items appear with current states.
      UpdateCommandStates();
      return 0;
    case ui::WM_MENUSELECT:
      // Windows reports closed menus by flags of 0xFFFF together with a null menu handle.
      MenuSelect(ui::LOWORD(wParam), ui::HIWORD(wParam), ui::HIWORD(wParam) == 0xFFFF && lParam == 0);
      return 0;
    case ui::WM_SIZE:
      Layout();
      return 0;
    case ui::WM_PAINT:
      PaintStatus();
      return 0;
    case ui::WM_CLOSE:
      ui::DestroyWindow(hwnd_);
      return 0;
    case ui::WM_DESTROY:
      // Ends the message loop once the frame window is gone.
      ui::PostQuitMessage(0);
      return 0;
    default:
      return ui::DefWindowProc(hwnd_, msg, wParam, lParam);
  }
}

}  // namespace addons
