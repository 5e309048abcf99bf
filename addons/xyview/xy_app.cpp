// PAIRVIEW's start, frame, registered messages, printing and exit.
#include "addons/xyview/xy_app.h"

#include <map>
#include <string>
#include <utility>

#include "addons/xyview/xy_dialogs.h"
#include "addons/xyview/xy_tool_images.h"
#include "ui/bus/message_bus.h"
#include "ui/window/accelerator.h"
#include "ui/window/menu.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/system_metrics.h"

namespace kx::xy {
namespace {

using addons::CommandState;
using ui::MenuTemplateItem;

// Builds the program around one XyApp and runs it to its end. Start-up goes from the command line
// to the driver, the settings, the document, the view and the frame, in that order, as the later
// ones are made from the earlier. Menus, keys and tool buttons share command ids, whose handlers
// sit in command tables filled partly here, while the callbacks set in Connect carry work between
// document, view and frame. The handlers hold references to the XyApp, so it must outlive their
// use. Commands change the settings in memory, and a copy of what was last stored tells when to
// write them.
constexpr char kMenuName[] = "PAIRVIEW";
constexpr char kProgramTitle[] = "Kivrel XY Viewer";

// The menu and the key table are registered under the same name, which the frame options and
// LoadAccelerators use to find them, so this runs before the frame is created. Entries with id 0
// and a list only open a submenu.
void RegisterMenus() {
  using M = MenuTemplateItem;
  ui::RegisterMenuTemplate(
      kMenuName,
      {M("&File", 0, 0,
         {M("&Go", ID_GO), M("&Clear\tCtrl+N", addons::ID_FILE_NEW), M("&Loop Mode", ID_LOOP),
          M("&Save Data\tCtrl+S", ID_SAVE_DATA), M("Save Template ...", addons::ID_FILE_SAVE_AS),
          M("Load Template ...", addons::ID_FILE_OPEN), M("-"), M("Recent File", addons::ID_FILE_MRU_FIRST), M("-"),
          M("Print Remarks ...", ID_REMARKS), M("&Print...\tCtrl+P", ID_FILE_PRINT),
          M("P&rint Setup...", ID_FILE_PRINT_SETUP), M("-"), M("E&xit", addons::ID_APP_EXIT)}),
       M("&Config", 0, 0,
         {M("Ch&annels ...", ID_CHANNELS), M("Li&mit Lines ...", ID_LIMIT_LINES),
          M("&Default View Area ...", ID_VIEW_AREA), M("Use Template", ID_USE_TEMPLATE)}),
       M("&View", 0, 0,
         {M("&Zoom Out", ID_ZOOM_OUT), M("&Use Index", ID_USE_INDEX),
          M("Vorna Cursor...", 0, 0,
            {M("Data Cursor &1", ID_CURSOR1), M("Data Cursor &2", ID_CURSOR2), M("Data Cursor &3", ID_CURSOR3),
             M("Data Cursor &4", ID_CURSOR4)}),
          M("&Grid Lines", ID_GRID), M("Grid Setup ...", ID_GRID_SETUP), M("In&vert X", ID_INVERT_X),
          M("Invert &Y", ID_INVERT_Y), M("Show Legend", ID_LEGEND),
          M("&Line Color", 0, 0,
            {M("&1st Group...", ID_LINE_COLOR1), M("&2nd Group ...", ID_LINE_COLOR2),
             M("&3rd Group ...", ID_LINE_COLOR3), M("&4th Group ...", ID_LINE_COLOR4)}),
          M("&Background Color ...", ID_BACK_COLOR), M("A&xis Color ...", ID_AXIS_COLOR),
          M("Li&mit Line Color ...", ID_LIMIT_COLOR), M("View Toolbar", addons::ID_VIEW_TOOLBAR),
          M("View Statusbar", addons::ID_VIEW_STATUS_BAR)}),
       M("&Help", 0, 0,
         {M("&Index", ID_HELP_INDEX), M("&Using Help", ID_HELP_USING), M("-"),
          M("&About XY Viewer...", ID_APP_ABOUT)})});
  ui::RegisterAcceleratorTemplate(
      kMenuName, {{ui::FVIRTKEY | ui::FCONTROL, 'N', static_cast<std::uint16_t>(addons::ID_FILE_NEW)},
                  {ui::FVIRTKEY | ui::FCONTROL, 'O', static_cast<std::uint16_t>(addons::ID_FILE_OPEN)},
                  {ui::FVIRTKEY | ui::FCONTROL, 'P', static_cast<std::uint16_t>(ID_FILE_PRINT)},
                  {ui::FVIRTKEY | ui::FCONTROL, 'S', static_cast<std::uint16_t>(addons::ID_FILE_SAVE)},
                  {ui::FVIRTKEY, ui::VK_F1, static_cast<std::uint16_t>(ID_HELP)},
                  {ui::FVIRTKEY | ui::FSHIFT, ui::VK_F1, static_cast<std::uint16_t>(ID_CONTEXT_HELP)}});
}

// The commands' status-line prompts, each with its tool tip after the line feed.
const std::map<ui::UINT, std::string>& Prompts() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid. An entry without a line feed has no tool tip.
  static const std::map<ui::UINT, std::string> prompts = {
      {ID_GO, "Acquire data for the XY Viewer\nAquire"},
      {ID_LOOP, "Acquire continuously, or one frame at a time\nLoop Mode"},
      {addons::ID_FILE_NEW, "Clear the plot and its data\nClear"},
      {ID_SAVE_DATA, "Save data in CSV format"},
      {addons::ID_FILE_SAVE, "Save the template\nSave Template"},
      {addons::ID_FILE_SAVE_AS, "Save the template in a file of its own\nSave Template As"},
      {addons::ID_FILE_OPEN, "Load a template\nLoad Template"},
      {addons::ID_FILE_MRU_FIRST, "Load this template"},
      {addons::ID_FILE_MRU_FIRST + 1, "Load this template"},
      {addons::ID_FILE_MRU_FIRST + 2, "Load this template"},
      {addons::ID_FILE_MRU_FIRST + 3, "Load this template"},
      {ID_REMARKS, "Enter the remark lines printed under the plot\nPrint Remarks"},
      {ID_FILE_PRINT, "Print the plot\nPrint"},
      {ID_FILE_PRINT_SETUP, "Choose the printer and its options\nPrint Setup"},
      {addons::ID_APP_EXIT, "Quit the XY Viewer\nExit"},
      {ID_CHANNELS, "Choose the channels of the groups and the plotter's depth\nChannels"},
      {ID_LIMIT_LINES, "Set the limit lines\nLimit Lines"},
      {ID_VIEW_AREA, "Set the default view area, or the template's window\nDefault View Area"},
      {ID_USE_TEMPLATE, "Take the plot window, units and limit lines from the template\nUse Template"},
      {ID_ZOOM_OUT, "Show the default view area again\nZoom Out"},
      {ID_USE_INDEX, "Show readouts and export by index instead of time\nUse Index"},
      {ID_CURSOR1, "Show the data cursor on group 1\nData Cursor 1"},
      {ID_CURSOR2, "Show the data cursor on group 2\nData Cursor 2"},
      {ID_CURSOR3, "Show the data cursor on group 3\nData Cursor 3"},
      {ID_CURSOR4, "Show the data cursor on group 4\nData Cursor 4"},
      {ID_GRID, "Show or hide the grid lines\nGrid Lines"},
      {ID_GRID_SETUP, "Set the number of major grid lines\nGrid Setup"},
      {ID_INVERT_X, "Show X negated\nInvert X"},
      {ID_INVERT_Y, "Show Y negated\nInvert Y"},
      {ID_LEGEND, "Show or hide the legend\nShow Legend"},
      {ID_LINE_COLOR1, "Choose the trace colour of group 1\nLine Color"},
      {ID_LINE_COLOR2, "Choose the trace colour of group 2\nLine Color"},
      {ID_LINE_COLOR3, "Choose the trace colour of group 3\nLine Color"},
      {ID_LINE_COLOR4, "Choose the trace colour of group 4\nLine Color"},
      {ID_BACK_COLOR, "Choose the background colour\nBackground Color"},
      {ID_AXIS_COLOR, "Choose the colour of the axes, grid and texts\nAxis Color"},
      {ID_LIMIT_COLOR, "Choose the colour of the limit lines\nLimit Line Color"},
      {addons::ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle Toolbar"},
      {addons::ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle Status Bar"},
      {ID_HELP_INDEX, "List the help topics\nHelp Index"},
      {ID_HELP_USING, "Show how to use help\nHelp"},
      {ID_APP_ABOUT, "Show the program's name and version\nAbout"},
      {ID_CONTEXT_HELP, "Show help on a command or a part of the window\nHelp"},
  };
  return prompts;
}

// A command's tool tip: its prompt's second part.
std::string Tip(ui::UINT id) {
  // at() throws for an id without a prompt, so a button added to ToolRow needs an entry in Prompts
  // first.
  const std::string& prompt = Prompts().at(id);
  const std::size_t cut = prompt.find('\n');
  // The test is needed because npos + 1 wraps to 0 and would return the whole prompt as the tip.
  // For ID_GRID the result is "Grid Lines".
  return cut == std::string::npos ? std::string() : prompt.substr(cut + 1);
}

// The tool row: each button's label, tip and image.
std::vector<addons::ToolButton> ToolRow() {
  using addons::ToolButton;
  const std::pair<ui::UINT, std::pair<const char*, const addons::ToolImage*>> buttons[] = {
      {ID_GO, {"Go", &kGoImage}},
      {ID_LOOP, {"Loop", &kLoopImage}},
      {0, {}},
      {addons::ID_FILE_NEW, {"Clear", &kClearImage}},
      {addons::ID_FILE_SAVE, {"Save", &kSaveImage}},
      {0, {}},
      {ID_FILE_PRINT, {"Print", &kPrintImage}},
      {0, {}},
      {ID_GRID, {"Grid", &addons::kGridImage}},
      {ID_CURSOR1, {"Cur 1", &kCursor1Image}},
      {ID_CURSOR2, {"Cur 2", &kCursor2Image}},
      {ID_CURSOR3, {"Cur 3", &kCursor3Image}},
      {ID_CURSOR4, {"Cur 4", &kCursor4Image}},
      {0, {}},
      {ID_INVERT_X, {"Inv X", &kInvertXImage}},
      {ID_INVERT_Y, {"Inv Y", &kInvertYImage}},
      {ID_USE_INDEX, {"Index", &kUseIndexImage}},
      {ID_ZOOM_OUT, {"Zoom", &kZoomOutImage}},
      {0, {}},
      {ID_APP_ABOUT, {"About", &kAboutImage}},
      {ID_CONTEXT_HELP, {"Help", &kHelpImage}}};
  std::vector<ToolButton> row;
  for (const auto& [id, look] : buttons) {
    // Id 0 stands for an empty button between groups; it must not reach Tip, as Prompts has no
    // entry 0.
    row.push_back(id == 0 ? ToolButton{} : ToolButton{id, look.first, Tip(id), look.second});
  }
  return row;
}

// The handlers outlive this function, but doc, view and s are references to objects held by app,
// so capturing them stays valid as long as app.doc and app.view are not replaced.
void AddDocumentCommands(XyApp& app) {
  XyDoc& doc = *app.doc;
  XyView& view = *app.view;
  XySettings& s = app.settings;
  auto& c = doc.commands();
  auto withData = [&doc](CommandState& st) { st.enabled = doc.DataPresent(); };
  auto templates = [&s](CommandState& st) { st.enabled = s.UseTemplate != 0; };
  c.add({addons::ID_FILE_NEW, {}, withData});
  c.add({ID_SAVE_DATA, [&app] { app.doc->SaveData(app.frame->hwnd()); }, withData});
  for (ui::UINT id : {addons::ID_FILE_OPEN, addons::ID_FILE_SAVE, addons::ID_FILE_SAVE_AS}) c.add({id, {}, templates});
  c.add({ID_CHANNELS, [&app, &view] {
           // PauseForDialog's result must go back to ResumeAfterDialog whether the dialog was
           // accepted or cancelled. XYDepth is read after the dialog, so the cursor is reset with
           // the new depth.
           const bool saved = view.PauseForDialog();
           const bool changed = RunChannelDialog(app.frame->hwnd(), *app.doc);
           view.ResumeAfterDialog(saved);
           if (changed) view.ResetCursor(app.settings.XYDepth);  // a new depth: no cursor
         },
         {}});
  c.add({ID_LIMIT_LINES, [&app, &view] {
           const bool saved = view.PauseForDialog();
           const bool ok = RunLimitLinesDialog(app.frame->hwnd(), *app.doc);
           view.ResumeAfterDialog(saved);
           if (ok) view.Redraw();
         },
         {}});
  c.add({ID_VIEW_AREA, [&app, &view] {
           const bool saved = view.PauseForDialog();
           RunViewAreaDialog(app.frame->hwnd(), *app.doc);
           view.ResumeAfterDialog(saved);
           // Runs after a cancelled dialog too, as the dialog's result is not looked at: a current
           // zoom is dropped and the default view area is shown.
           view.ZoomOut();
         },
         {}});
  c.add({ID_USE_INDEX, [&app, &s, &view] {
           s.UseIndex = !s.UseIndex;
           // Set before the refresh, which picks the group for the X and Y readouts from this
           // field.
           app.doc->cursorGroup = view.activeCursor();
           app.frame->RunCommand(ID_STATUS_REFRESH);
         },
         {}});
  c.add({ID_WYSIWYG, [&s] { s.WYSIWYG = !s.WYSIWYG; }, [&s](CommandState& st) { st.checked = s.WYSIWYG == 0; }});
}

void AddFrameCommands(XyApp& app) {
  auto& c = app.frame->commands();
  // Not a menu command: the document and the view reach it through the callbacks set in Connect to
  // bring the readouts up to date. A negative cursorGroup falls back to group 0, so the text calls
  // get no negative index.
  c.add({ID_STATUS_REFRESH, [&app] {
           const int g = app.doc->cursorGroup < 0 ? 0 : app.doc->cursorGroup;
           app.frame->SetStatusText(1, app.doc->IndexOrTimeText());
           app.frame->SetStatusText(2, app.doc->CursorXText(g));
           app.frame->SetStatusText(3, app.doc->CursorYText(g));
         },
         {}});
  c.add({ID_STATUS_CLEAR, [&app] {
           for (int p = 1; p <= 3; ++p) app.frame->SetStatusText(p, "");
         },
         {}});
  app.commands.add({ID_APP_ABOUT, [&app] { RunAboutDialog(app.frame->hwnd()); }, {}});
  app.commands.add({ID_FILE_PRINT, [&app] { PrintPlot(app); }, {}});
  app.commands.add({ID_FILE_PRINT_SETUP, [&app] {
                      ui::PRINTDLG pd;
                      pd.hwndOwner = app.frame->hwnd();
                      pd.hDevMode = app.printer;
                      pd.Flags = ui::PD_PRINTSETUP;
                      if (ui::PrintDlg(&pd)) app.printer = pd.hDevMode;
                    },
                    {}});
  // The frame gets a pointer, so app.commands must stay where it is for as long as the frame uses
  // it.
  app.frame->setApplicationCommands(&app.commands);
}

void AddFrameMessages(XyApp& app) {
  addons::Frame& f = *app.frame;
  // The two messages are known by name, not by a fixed number, so a sender has to register exactly
  // the same string.
  const ui::UINT update = ui::RegisterWindowMessage("KivrelUpdate");
  const ui::UINT exit = ui::RegisterWindowMessage("KivrelExit");
  f.onMessage(update, [&app](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    app.doc->ReadConfiguration();
    app.frame->UpdateCommandStates();  // Go follows the configuration
    return 0;
  });
  f.onMessage(exit, [&app](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    app.doc->Invalidate();
    ui::DestroyWindow(app.frame->hwnd());
    return 0;
  });
  // At the end of the session the process ends once every window has agreed, without returning
  // from its message loop: the settings are written here, as at any other end.
  f.onMessage(ui::WM_ENDSESSION, [&app](ui::WPARAM ending, ui::LPARAM) -> ui::LRESULT {
    // A zero ending means that the session goes on after all, and then nothing is written.
    if (ending) XySaveSettings(app);
    return 0;
  });
  f.onMessage(ui::WM_SYSCOMMAND, [&app](ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
    // The system uses the low four bits of a system command for itself, so they are masked off;
    // the second test still matches if kTopMostItem has some of those bits set. Other commands
    // must go on to DefWindowProc, or moving, sizing and closing from the system menu would stop
    // working.
    if ((w & 0xFFF0) != kTopMostItem && w != kTopMostItem) return ui::DefWindowProc(app.frame->hwnd(), ui::WM_SYSCOMMAND, w, l);
    app.topMost = !app.topMost;
    ui::CheckMenuItem(ui::GetSystemMenu(app.frame->hwnd(), ui::FALSE), kTopMostItem,
                      app.topMost ? ui::MF_CHECKED : ui::MF_UNCHECKED);
    ui::SetWindowPos(app.frame->hwnd(), app.topMost ? ui::HWND_TOPMOST : ui::HWND_NOTOPMOST, 0, 0, 0, 0,
                     ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    return 0;
  });
  f.onMessage(ui::WM_GETMINMAXINFO, [&app](ui::WPARAM, ui::LPARAM l) -> ui::LRESULT {
    auto* info = reinterpret_cast<ui::MINMAXINFO*>(l);
    if (!info) return 0;
    // Worked out on each message, so a change of the grid steps counts from the next one. Steps of
    // 100 and 80 give a plot of 300 x 240; with borders of 4 the window is then at least 300 + 2 *
    // 4 = 308 wide.
    const PlotMinimum m = MinimumPlotSize(app.settings.XStep, app.settings.YStep);
    const int frame = ui::GetSystemMetrics(ui::SM_CXFRAME);
    info->ptMinTrackSize.x = m.width + 2 * frame;
    info->ptMinTrackSize.y = m.height + app.frame->ToolRowHeight() + app.frame->StatusHeight() +
                             ui::GetSystemMetrics(ui::SM_CYMENU) + ui::GetSystemMetrics(ui::SM_CYCAPTION) +
                             2 * ui::GetSystemMetrics(ui::SM_CYFRAME) + ui::GetSystemMetrics(ui::SM_CYHSCROLL);
    return 0;
  });
}

// Runs before the frame's window is created, so the lambdas ask for hwnd() when they are called
// instead of keeping a handle.
void Connect(XyApp& app) {
  XyDoc& doc = *app.doc;
  XyView& view = *app.view;
  doc.showMessage = [&view](const std::string& text, bool forced) { view.ShowMessage(text, forced); };
  doc.stopAcquisition = [&app] {
    app.view->StopAcquisition();
    if (app.frame) app.frame->UpdateCommandStates();
  };
  doc.newDocumentDone = [&app] {
    app.view->ResetCursor(app.settings.XYDepth);
    app.view->Redraw();
  };
  doc.templateLoaded = [&view] {
    // Redraw comes last so that it shows the new mapping and the new grid bitmap.
    view.ComputeMapping();
    view.RedrawGridBitmap();
    view.Redraw();
  };
  doc.refreshStatus = [&app] { app.frame->RunCommand(ID_STATUS_REFRESH); };
  view.sendToFrame = [&app](ui::UINT id) { app.frame->RunCommand(id); };
  view.dialogs.colour = [&app](int& index) { return RunColourDialog(app.frame->hwnd(), index); };
  view.dialogs.gridSetup = [&app](int& x, int& y) { return RunGridSetupDialog(app.frame->hwnd(), x, y); };
  view.dialogs.remarks = [&app](std::array<std::string, 3>& lines) { return RunRemarksDialog(app.frame->hwnd(), lines); };
}

}  // namespace

// Returns false after a message box if no library can be bound or its buffer size is 0, and also
// if the window cannot be created. A caller may pass its own driver; only a null one is replaced
// by the library from the command line or the ini file.
bool XyInitInstance(XyApp& app, const std::vector<std::string>& arguments, std::unique_ptr<XyDriver> driver) {
  app.choice = ParseCommandLine(arguments, kDriverListFile);
  if (!driver) driver = XyBindDriver(app.choice.library);
  if (!driver) {
    ui::MessageBox(0, LinkFailureText(app.choice.fromCommandLine), app.choice.library, ui::MB_OK);
    return false;
  }
  // The driver is still held by the local pointer here, so it is released on return, and
  // app.started is not set, which keeps XySaveSettings from writing.
  if (driver->bufferSize() == 0) {
    ui::MessageBox(0, kNoAcquisition, app.choice.library, ui::MB_OK);
    return false;
  }
  app.driver = std::move(driver);
  app.started = true;
  app.settings = ReadSettings(app.choice.section, kProfileFile);
  // Taken after reading, so a value corrected by ReadSettings does not count as a change: a stored
  // XYDepth of 8 is 16 in both copies and causes no write after a command.
  app.written = app.settings;
  app.doc = std::make_unique<XyDoc>(app.settings, *app.driver);
  app.view = std::make_unique<XyView>(*app.doc, app.settings);
  RegisterMenus();
  addons::Frame::Options o;
  o.className = kFrameClass;
  o.title = app.choice.title.empty() ? kProgramTitle : app.choice.title;
  // A title from the command line stands without the document's name: -DKX104NT.DLL -NBench_3 sets
  // just Bench_3.
  o.titleWithDocument = app.choice.title.empty();
  o.menuName = kMenuName;
  o.acceleratorName = kMenuName;
  o.tools = ToolRow();
  o.statusPanes = 4;
  o.fileType = {"Template File (*.kxy)|*.kxy||", "kxy"};
  o.profileFile = kProfileFile;
  o.helpFile = "PAIRVIEW.HLP";
  o.prompts = Prompts();
  app.frame = std::make_unique<addons::Frame>(o, *app.doc, *app.view);
  app.frame->afterCommand = [&app](ui::UINT) { XyKeepChangedSettings(app); };
  AddDocumentCommands(app);
  AddFrameCommands(app);
  AddFrameMessages(app);
  Connect(app);
  // Commands, messages and callbacks are in place before this call because creating a window can
  // already send messages such as WM_GETMINMAXINFO. The system menu entry below needs the window's
  // handle and so comes after it.
  if (!app.frame->Create(ui::CW_USEDEFAULT, ui::CW_USEDEFAULT, 640, 520)) return false;
  ui::AppendMenu(ui::GetSystemMenu(app.frame->hwnd(), ui::FALSE), ui::MF_STRING, kTopMostItem, "Always On &Top");
  app.doc->OnNewDocument();
  app.frame->UpdateCommandStates();  // the states of the document that is now there
  ui::ShowWindow(app.frame->hwnd(), ui::SW_SHOW);
  ui::UpdateWindow(app.frame->hwnd());
  return true;
}

void XySaveSettings(XyApp& app) {
  // Until start-up has got past the driver checks, the stored settings have not been read, and
  // writing app.settings would replace them.
  if (!app.started) return;
  // The copy moves on only after a successful write, so a failed one is tried again at the next
  // call of XyKeepChangedSettings.
  if (WriteSettings(app.settings, app.choice.section, kProfileFile)) app.written = app.settings;
}

void XyKeepChangedSettings(XyApp& app) {
  if (app.settings != app.written) XySaveSettings(app);
}

void PrintPlot(XyApp& app) {
  ui::PRINTDLG pd;
  pd.hwndOwner = app.frame->hwnd();
  pd.hDevMode = app.printer;
  // PD_RETURNDC makes the dialog hand back the hDC used below. The plot is a single page, so
  // selections and page ranges are turned off.
  pd.Flags = ui::PD_RETURNDC | ui::PD_NOSELECTION | ui::PD_NOPAGENUMS;
  if (!ui::PrintDlg(&pd) || !pd.hDC) return;
  app.printer = pd.hDevMode;
  ui::PrintJob& job = pd.hDC->job();
  // Zero or less means that the job did not start, so no page may be opened; the chosen printer
  // has already been kept.
  if (job.StartDoc("Kivrel XY Viewer") <= 0) return;
  job.StartPage();
  app.view->PrintPage(job.dc());
  job.EndPage();
  job.EndDoc();
}

int RunPairview(const std::vector<std::string>& arguments) {
  XyApp app;
  if (!XyInitInstance(app, arguments)) return 1;
  const int code = ui::RunMessageLoop(app.frame->hwnd(), ui::LoadAccelerators(kMenuName));
  // Written without comparing, which also catches changes made outside a command.
  XySaveSettings(app);
  return code;
}

}  // namespace kx::xy
