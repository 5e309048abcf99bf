// ZEZADOD's start, frame, timer, messages and end (see toolbox_app.h).
#include "addons/zezadod/toolbox_app.h"

#include "common/registered_messages.h"
#include "ui/bus/message_bus.h"
#include "ui/draw/draw_dc.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/system_metrics.h"
#include "ui/window/timer.h"

namespace kx::zezadod {
namespace {

// The buttons of one bar of the table.
std::vector<addons::ToolBarButton> BarButtons(std::size_t first) {
  std::vector<addons::ToolBarButton> buttons;
  for (std::size_t i = first; i < first + kButtonsPerBar; ++i) {
    // Nothing here checks the index, so the table must hold at least first + kButtonsPerBar
    // entries; the start asks for the runs beginning at 0 and at kButtonsPerBar.
    const ToolboxButton& b = ToolboxButtons()[i];
    buttons.push_back({b.id, b.label, b.tip, b.image});
  }
  return buttons;
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string tail;
  // A library name with spaces arrives split into several arguments; single spaces join it again,
  // so {"my", "lib"} gives "my lib". No arguments give an empty string.
  for (const std::string& a : arguments) tail += (tail.empty() ? "" : " ") + a;
  return tail;
}

void AddCommands(ToolboxApp& app) {
  for (const ToolboxButton& b : ToolboxButtons()) {
    // The id is copied, but b is held by reference to the table's element and app by reference
    // too, so both must stay in place as long as the frame can run a command.
    app.frame->commands().add({b.id, [&app, id = b.id] { app.toolbox->Command(id); },
                               [&app, &b](addons::CommandState& s) { s = app.toolbox->StateOf(b); }});
  }
}

void AddMessages(ToolboxApp& app) {
  addons::Frame& f = *app.frame;
  // A registered message gets its number at run time, the same for every program that registers
  // the same string, so these two cannot be constants like the WM_ ones below.
  const ui::UINT slave = ui::RegisterWindowMessage(std::string(kKivrelSlaveMessage));
  const ui::UINT update = ui::RegisterWindowMessage(std::string(kKivrelUpdateMessage));
  f.onMessage(slave, [&app](ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
    // Only the acquisition program it serves (or a sender naming none) closes the toolbox.
    const ui::HWND from = static_cast<ui::HWND>(l);
    if (w == AcqCommand::AcquisitionClosing && (from == 0 || from == app.toolbox->state().acqWindow)) {
      // Posted, not sent: the frame closes from the message loop once this handler has returned.
      ui::PostMessage(app.frame->hwnd(), ui::WM_CLOSE, 0, 0);
    }
    return 0;
  });
  f.onMessage(update, [](ui::WPARAM, ui::LPARAM) -> ui::LRESULT { return 0; });
  f.onMessage(ui::WM_TIMER, [&app](ui::WPARAM w, ui::LPARAM) -> ui::LRESULT {
    if (w == kPollTimer) OnToolboxTimer(app);
    return 0;
  });
  f.onMessage(ui::WM_PAINT, [&app](ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
    // A title set through setTitle lasts only until the frame's next paint. The start looks for a
    // running toolbox by kToolboxTitle, so this text has to come back; the comparison spares a
    // needless change on every other paint.
    if (ui::GetWindowText(app.frame->hwnd()) != kToolboxTitle) ui::SetWindowText(app.frame->hwnd(), kToolboxTitle);
    return ui::DefWindowProc(app.frame->hwnd(), ui::WM_PAINT, w, l);
  });
  f.onMessage(ui::WM_GETMINMAXINFO, [&app](ui::WPARAM, ui::LPARAM l) -> ui::LRESULT {
    auto* info = reinterpret_cast<ui::MINMAXINFO*>(l);
    if (!info) return 0;
    const ui::SIZE size = ToolboxFrameSize(app.toolbox->state().docked, app.toolbox->state().toolbarHeight);
    // Equal minimum and maximum keep the user from resizing the frame despite its thick border.
    // The size comes from the toolbox's state, so a new docked count must be stored there before
    // the frame is resized.
    info->ptMinTrackSize = info->ptMaxTrackSize = ui::POINT{size.cx, size.cy};
    return 0;
  });
  // The frame itself, not app.frame: the frame may be ending through app.frame's own reset.
  f.onMessage(ui::WM_DESTROY, [&app, &f](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    // The order matters: no tick may come once the driver goes, and the entry points lead into the
    // library, so they are released and cleared before it is closed.
    ui::KillTimer(f.hwnd(), kPollTimer);
    app.toolbox->ReleaseDriver();
    app.driver.entries = {};
    app.driver.library.close();
    app.toolbox->Post(AcqCommand::ToolbarClosing);
    app.toolbox->state().alive = false;
    // Ends RunMessageLoop, and with it RunZezadod.
    ui::PostQuitMessage(0);
    return 0;
  });
}

}  // namespace

ui::LRESULT ToolboxView::WindowProc(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) {
  if (msg != ui::WM_PAINT) return View::WindowProc(msg, wParam, lParam);
  ui::PAINTSTRUCT ps;
  if (ui::DC* dc = ui::BeginPaint(hwnd(), &ps)) {
    const ui::RECT& r = ps.rcPaint;
    dc->fillRect(ui::Rect{r.left, r.top, r.right, r.bottom}, ui::Brush::solid(ui::RGB(192, 192, 192)));
  }
  // BeginPaint and EndPaint mark the area as painted; without the pair WM_PAINT would keep coming.
  ui::EndPaint(hwnd(), &ps);
  return 0;
}

ui::SIZE ToolboxFrameSize(int docked, int toolbarHeight) {
  // One docked bar still takes the full docked width; only the height follows the count. With 2
  // bars of height 30 the frame is 258 wide and 60 + 1 high, plus borders and caption.
  const int width = docked == 0 ? kUndockedWidth : kDockedWidth;
  return {width + 2 * ui::GetSystemMetrics(ui::SM_CXFRAME),
          ui::GetSystemMetrics(ui::SM_CYCAPTION) + docked * toolbarHeight + 2 * ui::GetSystemMetrics(ui::SM_CYFRAME) + 1};
}

void FitToToolbars(ToolboxApp& app) {
  ToolboxState& s = app.toolbox->state();
  s.clientWidth = s.docked == 0 ? kUndockedWidth : kDockedWidth;
  const ui::SIZE size = ToolboxFrameSize(s.docked, s.toolbarHeight);
  // Only the size changes: the zeros for the position are ignored, the frame stays topmost and the
  // program in use keeps the focus.
  ui::SetWindowPos(app.frame->hwnd(), 0, 0, 0, size.cx, size.cy, ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

void OnToolboxTimer(ToolboxApp& app) {
  ToolboxState& s = app.toolbox->state();
  app.toolbox->Tick();
  // A bar counts as docked unless it floats, even when hidden: Control floating and Format not
  // gives 2 - 1 - 0 = 1.
  const int docked = 2 - (app.control->floating() ? 1 : 0) - (app.format->floating() ? 1 : 0);
  if (app.control->visible() || app.format->visible()) {
    if (docked != s.docked) {
      s.docked = docked;
      FitToToolbars(app);
    }
  } else if (s.alive) {
    // The flag lets the closing notice and WM_CLOSE go out from here once, even if another tick
    // runs before the close is handled.
    s.alive = false;
    ui::KillTimer(app.frame->hwnd(), kPollTimer);
    app.toolbox->Post(AcqCommand::ToolbarClosing);
    ui::PostMessage(app.frame->hwnd(), ui::WM_CLOSE, 0, 0);
  }
  app.frame->UpdateCommandStates();
}

bool ToolboxInitInstance(ToolboxApp& app, const std::vector<std::string>& arguments, std::optional<ToolboxDriver> driver) {
  if (ui::FindWindow("", kToolboxTitle)) return false;  // one toolbox per desktop
  if (driver) {
    app.driver.entries = std::move(*driver);
  } else {
    LoadToolboxDriver(LibraryFromCommandLine(JoinArguments(arguments)), app.driver);
  }
  // Needs the entry points filled in above, whether handed in or loaded from the library.
  app.toolbox = std::make_unique<Toolbox>(app.driver.entries);
  app.toolbox->RefreshStatus();  // before the frame exists: no title yet
  app.control = std::make_unique<addons::ToolBar>("Control", BarButtons(0));
  app.format = std::make_unique<addons::ToolBar>("Format", BarButtons(kButtonsPerBar));
  app.control->SetHeight(app.toolbox->state().toolbarHeight);
  app.format->SetHeight(app.toolbox->state().toolbarHeight);

  addons::Frame::Options o;
  o.className = kFrameClass;
  o.title = kToolboxTitle;
  o.titleWithDocument = false;
  o.statusPanes = 0;
  o.style = ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME;
  app.frame = std::make_unique<addons::Frame>(o, app.doc, app.view);
  app.frame->AddToolBar(*app.control);
  app.frame->AddToolBar(*app.format);
  // Commands and handlers are in place before Create, because a window already receives messages,
  // WM_GETMINMAXINFO among them, while it is being made.
  AddCommands(app);
  AddMessages(app);
  app.toolbox->setTitle = [&app](const std::string& title) {
    // A title that stays the same is not set again (each new title is published to other processes).
    if (!app.frame || !ui::IsWindow(app.frame->hwnd()) || ui::GetWindowText(app.frame->hwnd()) == title) return;
    ui::SetWindowText(app.frame->hwnd(), title);
  };
  // Starts with room for both bars; FitToToolbars below then applies the count held in the state.
  const ui::SIZE size = ToolboxFrameSize(2, app.toolbox->state().toolbarHeight);
  if (!app.frame->Create(ui::CW_USEDEFAULT, ui::CW_USEDEFAULT, size.cx, size.cy)) return false;
  ui::SetWindowPos(app.frame->hwnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
  ui::SetTimer(app.frame->hwnd(), kPollTimer, kPollMs);
  FitToToolbars(app);
  app.frame->UpdateCommandStates();
  ui::ShowWindow(app.frame->hwnd(), ui::SW_SHOW);
  ui::UpdateWindow(app.frame->hwnd());
  return true;
}

int RunZezadod(const std::vector<std::string>& arguments) {
  // Lives until the loop ends, as the frame's handlers refer to it. The frame is its last member
  // and so is destroyed first, before the bars, view and toolbox it uses.
  ToolboxApp app;
  if (!ToolboxInitInstance(app, arguments)) return 0;
  return ui::RunMessageLoop();
}

}  // namespace kx::zezadod
