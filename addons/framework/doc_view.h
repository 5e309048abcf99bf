// Document, view and frame of the add-on programs: a single-document program keeps its data in a
// document, shows it in one view (a child window that fills the frame's client area above the
// status line) and lives in a frame window with a menu, a tool row of command buttons, tool bars
// that dock under it or float (tool_bar.h) and a status line of panes (or none). Commands go along view, document, frame and application tables
// (command_table.h); other window messages of the frame go through its message table. The frame
// also carries the document file commands (New, Open, Save, Save As and the recent files) on
// the document's file type, the help commands on the program's help file, and the commands
// that show and hide the tool row and the status line.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "addons/framework/command_table.h"
#include "addons/framework/tool_bar.h"
#include "ui/window/window.h"

namespace addons {

// The standard command ids of the document file commands.
enum : ui::UINT {
  ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_FILE_SAVE = 57603, ID_FILE_SAVE_AS = 57604,
  ID_FILE_MRU_FIRST = 57616, ID_APP_EXIT = 57665, ID_HELP_INDEX = 57666, ID_HELP_USING = 57668,
  ID_CONTEXT_HELP = 57669, ID_HELP = 57670, ID_VIEW_TOOLBAR = 59392, ID_VIEW_STATUS_BAR = 59393,
};
inline constexpr int kRecentFiles = 4;

class Document {
 public:
  virtual ~Document() = default;
  // Clear: the document starts anew (the file name is forgotten first).
  virtual bool OnNewDocument() { return true; }
  // The document's file content: read (false refuses the file) and written.
  virtual bool Load(const std::vector<std::uint8_t>& bytes) = 0;
  virtual std::vector<std::uint8_t> Save() const = 0;
  // After a file was read.
  virtual void OnDocumentLoaded() {}

  bool OpenFile(const std::string& path);
  bool SaveFile(const std::string& path);
  const std::string& pathName() const { return path_; }
  void setPathName(std::string path) { path_ = std::move(path); }
  CommandTable& commands() { return commands_; }

 private:
  std::string path_;
  CommandTable commands_;
};

class View {
 public:
  virtual ~View() = default;
  ui::HWND hwnd() const { return hwnd_; }
  CommandTable& commands() { return commands_; }
  // The view window's messages; the default procedure for the rest.
  virtual ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam);

 private:
  friend class Frame;
  ui::HWND hwnd_ = 0;
  CommandTable commands_;
};

// The document's file type: dialog filter ("Template File (*.kxy)|*.kxy||") and extension.
struct DocumentFileType {
  std::string filter;
  std::string extension;  // without the dot
};

// A tool-row button (a command id, its label, tip and image); id 0 is a gap.
using ToolButton = ToolBarButton;

class Frame {
 public:
  struct Options {
    std::string className;           // window class of the frame (the view's adds "View")
    std::string title;               // the program's title
    bool titleWithDocument = true;   // " - <document name>" after it
    std::string menuName;            // a registered menu template ("" none)
    std::string acceleratorName;     // a registered accelerator table ("" none)
    std::vector<ToolButton> tools;
    int statusPanes = 1;             // 0: no status line
    ui::DWORD style = ui::WS_OVERLAPPEDWINDOW;
    DocumentFileType fileType;
    std::string profileFile;         // where the recent files are kept ("" nowhere)
    std::string helpFile;            // the help commands' file ("" no help commands)
    // Each command's status-line prompt and, after a line feed, its tool tip; the status line
    // shows the prompt while the command's menu item is highlighted.
    std::map<ui::UINT, std::string> prompts;
  };
  using MessageHandler = std::function<ui::LRESULT(ui::WPARAM, ui::LPARAM)>;

  Frame(Options options, Document& document, View& view);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // A tool bar docked under the tool row (before Create; the frame keeps a reference).
  void AddToolBar(ToolBar& bar) { toolBars_.push_back(&bar); }
  // Creates the frame, its tool bars and the view windows (hidden; ShowWindow shows them).
  // False when a window cannot be created.
  bool Create(int x, int y, int width, int height);
  ui::HWND hwnd() const { return hwnd_; }
  ui::HWND toolButton(ui::UINT id) const;

  // The application's own commands, last on the route.
  void setApplicationCommands(CommandTable* table) { application_ = table; }
  CommandTable& commands() { return commands_; }
  // A handler for another window message of the frame (registered messages, system commands,
  // size limits); it replaces the default handling of that message.
  void onMessage(ui::UINT msg, MessageHandler handler) { messages_[msg] = std::move(handler); }

  bool RunCommand(ui::UINT id) const;
  // Called after each command the frame ran (menu, accelerator, tool button), before the
  // command states are brought in line.
  std::function<void(ui::UINT id)> afterCommand;
  std::optional<CommandState> StateOf(ui::UINT id) const;
  // Brings menu items and tool buttons in line with the command states.
  void UpdateCommandStates();

  void SetStatusText(int pane, const std::string& text);
  const std::string& StatusText(int pane) const;
  // The command's status-line prompt (its text up to the line feed; "" without one).
  std::string Prompt(ui::UINT id) const;
  // The heights of the tool row and the status line (0 while hidden).
  int ToolRowHeight() const;
  int StatusHeight() const;
  // The height of the docked tool bars that are shown.
  int DockedToolBarHeight() const;

  // The title: the program's, with the document's file name after it when asked for.
  void UpdateTitle();
  const std::vector<std::string>& recentFiles() const { return recent_; }

 private:
  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam);
  void Layout();
  void PaintStatus();
  // WM_MENUSELECT: the highlighted item's prompt in the first pane; the pane's own text again
  // when the menus close.
  void MenuSelect(ui::UINT id, ui::UINT flags, bool closed);
  void ShowToolRow(bool show);
  void ShowStatusLine(bool show);
  void FileNew();
  void FileOpen(const std::string& path);
  void FileSave(bool askName);
  // After a document file was read or written: the failure's message, or the recent files and title.
  void FileDone(bool ok, const std::string& path, const char* failure);
  void AddRecent(const std::string& path);
  void UpdateRecentItems(ui::HMENU menu);
  void LoadRecent();
  void SaveRecent() const;
  CommandRoute Route() const;

  Options options_;
  Document& document_;
  View& view_;
  CommandTable commands_;
  CommandTable fileCommands_;
  CommandTable* application_ = nullptr;
  std::map<ui::UINT, MessageHandler> messages_;
  std::vector<std::string> status_;
  std::vector<std::string> recent_;
  std::string recentText_;  // the first recent item's text while there are no files
  std::vector<std::pair<ui::UINT, ui::HWND>> buttons_;
  ToolBitmaps toolBitmaps_;
  bool toolRowShown_ = true;
  bool statusShown_ = true;
  std::optional<std::string> textBeforeMenus_;  // the first pane's text while a prompt shows
  std::vector<ToolBar*> toolBars_;
  ui::HWND hwnd_ = 0;
};

}  // namespace addons
