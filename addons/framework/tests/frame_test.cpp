// The frame of the add-on layer: commands from menus and tool buttons go along view, document,
// frame and application; tool buttons and menu items follow the command states; the document
// file commands read and write the document through the file dialog (a pipe is refused without
// waiting) and keep the recent files; data exchange refuses a bad field with its message and
// keeps the dialog open; tool bars dock in rows under the tool row, float and dock again on a
// double click, hide when their floating window is closed, and show checked commands pressed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "addons/framework/data_exchange.h"
#include "addons/framework/doc_view.h"
#include "platform/tests/support/child_process.h"
#include "ui/host/scripted_host.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window_surface.h"

namespace addons {
namespace {

using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

// Drives frames through a scripted host: the tests send commands, clicks, dialog answers or window
// messages and read the results back from handler logs, message boxes, menus, window positions or
// painted pixels. The FrameTest fixture puts one id into several command tables, so what lands in
// ran_ shows which table won. The host is set before a frame is created and stays until the frame
// is destroyed and the message queue emptied. Posted messages take effect only once the queue is
// pumped. The tests outside the fixture keep that order by hand, with their frame in an inner
// block.
class TextDocument : public Document {
 public:
  std::string text;
  int news = 0;
  bool OnNewDocument() override {
    ++news;
    text.clear();
    return true;
  }
  bool Load(const std::vector<std::uint8_t>& bytes) override {
    if (bytes.empty()) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
  }
  std::vector<std::uint8_t> Save() const override { return {text.begin(), text.end()}; }
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetHost(&host_);
    ui::RegisterMenuTemplate("FRAMETEST", {ui::MenuTemplateItem("&File", 0, 0, {ui::MenuTemplateItem("&Run", 900),
                                                                                  ui::MenuTemplateItem("&Open", ID_FILE_OPEN),
                                                                                  ui::MenuTemplateItem("Recent File", ID_FILE_MRU_FIRST)})});
    Frame::Options o;
    o.className = "FrameTestFrame";
    o.title = "Test";
    o.menuName = "FRAMETEST";
    // The entry with id 0 is a gap, so the row has buttons for 900 and 901 only; 902 has neither a
    // button nor a menu item.
    o.tools = {{900, "Run", "", nullptr}, {0, "", "", nullptr}, {901, "Other", "", nullptr}};
    o.fileType = {"Text (*.txt)|*.txt||", "txt"};
    frame_ = std::make_unique<Frame>(o, doc_, view_);
    app_.add({902, [this] { ran_.push_back("app 902"); }, {}});
    frame_->setApplicationCommands(&app_);
    // Command 900 is added to three tables. The view's entry has no run handler, only an update,
    // so a run passes on to the document, which takes it before the frame can; its state comes
    // from the view, the first table that lists it. 901 goes into the frame's table alone and 902
    // into the application's.
    view_.commands().add({900, {}, [this](CommandState& s) { s.enabled = enabled_; }});
    doc_.commands().add({900, [this] { ran_.push_back("doc 900"); }, {}});
    frame_->commands().add({900, [this] { ran_.push_back("frame 900"); }, {}});
    frame_->commands().add({901, [this] { ran_.push_back("frame 901"); }, {}});
    ASSERT_TRUE(frame_->Create(0, 0, 400, 300));
  }
  void TearDown() override {
    frame_.reset();
    pump();  // the frame's end posts a quit: it is this test's, not the next one's
    ui::SetHost(nullptr);
  }
  void pump() {
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&msg);
  }

  ui::ScriptedHost host_;
  TextDocument doc_;
  View view_;
  CommandTable app_;
  std::unique_ptr<Frame> frame_;
  std::vector<std::string> ran_;
  bool enabled_ = true;
};

TEST_F(FrameTest, CommandsFollowTheRouteAndTheirStates) {
  ui::ChooseMenuItem(frame_->hwnd(), 900);
  ui::UserClick(frame_->toolButton(901));
  ui::PostMessage(frame_->hwnd(), ui::WM_COMMAND, 902, 0);
  pump();
  std::sort(ran_.begin(), ran_.end());  // the button notifies at once, the others are posted
  EXPECT_EQ(ran_, (std::vector<std::string>{"app 902", "doc 900", "frame 901"}));
  enabled_ = false;
  frame_->UpdateCommandStates();
  EXPECT_FALSE(ui::IsWindowEnabled(frame_->toolButton(900)));
  EXPECT_EQ(ui::GetMenuState(ui::GetMenu(frame_->hwnd()), 900, ui::MF_BYCOMMAND) & ui::MF_GRAYED, ui::MF_GRAYED);
  // True means that the route took the command, not that a handler ran: the log still holds the
  // three earlier entries.
  EXPECT_TRUE(frame_->RunCommand(900));
  EXPECT_EQ(ran_.size(), 3u) << "a disabled command is dropped";
}

// A command whose update sets its menu text keeps the grey and the check mark it sets with it,
// when the text changes and when it stays.
TEST_F(FrameTest, AMenuTextSetWithTheStateKeepsTheGreyAndTheCheck) {
  // Shared, not captured by reference: the entry stays in the view's table after this body
  // returns, while the frame lives on until TearDown, so a later update must not reach a dead
  // local.
  const auto wanted = std::make_shared<CommandState>();
  view_.commands().add({ID_FILE_OPEN, {}, [wanted](CommandState& s) { s = *wanted; }});
  const ui::HMENU menu = ui::GetMenu(frame_->hwnd());
  struct Case {
    const char* text;
    bool enabled, checked;
  };
  // Each case starts from the menu item that the one before left. The second keeps the text and
  // only adds the check mark; the third changes the text and clears the grey; the fourth changes
  // the text and greys it again with the check still on; the last clears both.
  for (const Case c : {Case{"Run &Again", false, false}, Case{"Run &Again", false, true}, Case{"&Run", true, true},
                       Case{"&Stop", false, true}, Case{"&Run", true, false}}) {
    SCOPED_TRACE(c.text);
    *wanted = CommandState{c.enabled, c.checked, c.text};
    frame_->UpdateCommandStates();
    const ui::UINT state = ui::GetMenuState(menu, ID_FILE_OPEN, ui::MF_BYCOMMAND);
    EXPECT_EQ(ui::GetMenuText(menu, ID_FILE_OPEN, ui::MF_BYCOMMAND), c.text);
    EXPECT_EQ((state & ui::MF_GRAYED) != 0, !c.enabled);
    EXPECT_EQ((state & ui::MF_CHECKED) != 0, c.checked);
  }
}

TEST_F(FrameTest, DocumentFilesAndRecentFiles) {
  const kxtest::TempFolder folder;
  doc_.text = "kept";
  host_.answerFileDialog(folder / "one.txt");
  EXPECT_TRUE(frame_->RunCommand(ID_FILE_SAVE));
  EXPECT_EQ(ui::GetWindowText(frame_->hwnd()), "Test - one.txt");
  EXPECT_TRUE(frame_->RunCommand(ID_FILE_NEW));
  EXPECT_EQ(doc_.text, "");
  EXPECT_EQ(ui::GetWindowText(frame_->hwnd()), "Test - Untitled");
  // New emptied the text, so getting "kept" back shows that the save wrote the file and that the
  // recent entry led to it.
  EXPECT_TRUE(frame_->RunCommand(ID_FILE_MRU_FIRST));
  EXPECT_EQ(doc_.text, "kept");
  // One recent file exists, so the second recent command has a state but is disabled.
  EXPECT_FALSE(frame_->StateOf(ID_FILE_MRU_FIRST + 1)->enabled);
  const std::size_t boxes = host_.boxes().size();
  host_.answerFileDialog(folder / "none.txt");
  EXPECT_TRUE(frame_->RunCommand(ID_FILE_OPEN));
  ASSERT_EQ(host_.boxes().size(), boxes + 1);
  EXPECT_EQ(host_.boxes().back().request.text, "Failed to open document.");
  // A pipe is no document: refused at once, not waited on for a writer.
  ASSERT_EQ(::mkfifo((folder / "pipe.txt").c_str(), 0600), 0);
  host_.answerFileDialog(folder / "pipe.txt");
  EXPECT_TRUE(frame_->RunCommand(ID_FILE_OPEN));
  ASSERT_EQ(host_.boxes().size(), boxes + 2);
  EXPECT_EQ(host_.boxes().back().request.text, "Failed to open document.");
  EXPECT_EQ(frame_->recentFiles(), std::vector<std::string>{folder / "one.txt"});
  doc_.text = "second";
  host_.answerFileDialog(folder / "two.txt");
  EXPECT_TRUE(frame_->RunCommand(ID_FILE_SAVE_AS));
  const ui::HMENU file = ui::GetSubMenu(ui::GetMenu(frame_->hwnd()), 0);
  // The newest file goes to the front: two.txt takes number 1 and pushes one.txt to 2.
  EXPECT_EQ(ui::GetMenuText(file, ID_FILE_MRU_FIRST, ui::MF_BYCOMMAND), "&1 two.txt");
  EXPECT_EQ(ui::GetMenuText(file, ID_FILE_MRU_FIRST + 1, ui::MF_BYCOMMAND), "&2 one.txt");
  // Run, Open and two recent files make four: the template's single Recent File item gave its
  // place to the first of them.
  EXPECT_EQ(ui::GetMenuItemCount(file), 4);
}

TEST(FrameToolBars, DockFloatHideAndShowCommandStates) {
  ui::ScriptedHost host;
  ui::SetHost(&host);
  {
    TextDocument doc;
    View view;
    Frame::Options o;
    o.className = "FrameBarsFrame";
    o.title = "Bars";
    o.statusPanes = 0;
    ToolBar first("First", {{910, "A", "tip A"}, {0, "", ""}, {911, "B", "tip B"}});
    ToolBar second("Second", {{912, "C", "tip C"}});
    second.SetHeight(30);
    Frame frame(o, doc, view);
    frame.AddToolBar(first);
    frame.AddToolBar(second);
    std::vector<ui::UINT> ran;
    bool checked = false;
    for (ui::UINT id : {910u, 911u, 912u})
      frame.commands().add({id, [&ran, id] { ran.push_back(id); }, [&checked, id](CommandState& s) { s.checked = checked && id == 911; }});
    ASSERT_TRUE(frame.Create(0, 0, 300, 200));
    const auto pump = [] {
      ui::MSG msg;
      while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&msg);
    };
    const auto viewTop = [&view] {
      ui::RECT r{};
      ui::GetWindowRect(view.hwnd(), &r);
      ui::POINT p{r.left, r.top};
      ui::ScreenToClient(ui::GetParent(view.hwnd()), &p);
      return p.y;
    };
    // The first bar keeps the default height 24 and the second has 30, so the two rows take 54.
    EXPECT_EQ(frame.DockedToolBarHeight(), 54);
    EXPECT_EQ(viewTop(), 54) << "the view under both rows";
    ui::UserClick(first.button(911));
    checked = true;
    frame.UpdateCommandStates();
    EXPECT_TRUE(ui::SendMessage(first.button(911), ui::BM_GETSTATE, 0, 0) & ui::BST_PUSHED);
    EXPECT_FALSE(ui::SendMessage(first.button(910), ui::BM_GETSTATE, 0, 0) & ui::BST_PUSHED);

    // The double click goes to the bar itself, not to a button. The bar only posts a message to
    // itself, so it stays docked until the queue is pumped.
    ui::SendMessage(first.hwnd(), ui::WM_LBUTTONDBLCLK, 0, 0);
    pump();
    ASSERT_TRUE(first.floating());
    EXPECT_EQ(ui::GetWindowLongPtr(first.hwnd(), ui::GWL_STYLE) & ui::WS_CHILD, 0) << "a window of its own";
    EXPECT_EQ(ui::GetOwner(first.hwnd()), frame.hwnd());
    EXPECT_EQ(ui::GetWindowText(first.hwnd()), "First");
    EXPECT_EQ(viewTop(), 30);
    // Floating replaced the button windows, so the handle is looked up again after the update
    // instead of being kept from before.
    frame.UpdateCommandStates();
    EXPECT_TRUE(ui::SendMessage(first.button(911), ui::BM_GETSTATE, 0, 0) & ui::BST_PUSHED) << "states follow the new buttons";
    ui::UserClick(first.button(910));
    // Closing hides the window and does not destroy it, so the bar keeps its handle and Show(true)
    // can bring the same window back.
    ui::SendMessage(first.hwnd(), ui::WM_CLOSE, 0, 0);
    EXPECT_FALSE(first.visible());
    EXPECT_FALSE(ui::IsWindowVisible(first.hwnd()));
    first.Show(true);
    ui::SendMessage(first.hwnd(), ui::WM_LBUTTONDBLCLK, 0, 0);
    pump();
    EXPECT_FALSE(first.floating());
    EXPECT_EQ(viewTop(), 54);
    ui::UserClick(second.button(912));
    EXPECT_EQ(ran, (std::vector<ui::UINT>{911, 910, 912}));
  }
  ui::MSG quit;  // the frame's end posted a quit: it is this test's
  while (ui::PeekMessage(&quit, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&quit);
  ui::SetHost(nullptr);
}

TEST_F(FrameTest, DataExchangeRefusesABadFieldAndKeepsTheDialogOpen) {
  constexpr int kCountEdit = 10, kValueEdit = 11, kNameEdit = 12;
  ui::RegisterDialogTemplate({"FRAMETESTBOX", "Fields", ui::RECT{0, 0, 200, 80},
                              ui::DWORD{ui::WS_POPUP} | ui::WS_CAPTION,
                              {{kCountEdit, "Edit", "", ui::RECT{4, 4, 100, 16}, ui::WS_VISIBLE, 0},
                               {kValueEdit, "Edit", "", ui::RECT{4, 20, 100, 32}, ui::WS_VISIBLE, 0},
                               {kNameEdit, "Edit", "", ui::RECT{4, 36, 100, 48}, ui::WS_VISIBLE, 0},
                               {ui::IDOK, "Button", "OK", ui::RECT{4, 56, 50, 70}, ui::WS_VISIBLE, 0}}});
  int n = 5;
  double v = 1.5;
  std::string t = "ab";
  DataDialog d;
  d.templateName = "FRAMETESTBOX";
  d.caption = "Fields";
  // One function serves both directions: it fills the fields from n, v and t when the dialog opens
  // and reads them back on OK, with the limits 1 to 9 for the integer and 3 characters for the
  // text.
  d.exchange = [&](DataExchange& dx) {
    dx.integer(kCountEdit, n, 1, 9);
    dx.number(kValueEdit, v);
    dx.text(kNameEdit, t, 3);
  };
  // OK is pressed four times. The first fails because 12 is above 9, the second because x is no
  // number, the third because abcd has 4 characters and 3 are allowed; the fourth passes. Fields
  // typed correctly earlier, such as the 7, stay in the dialog between tries.
  host_.scriptDialog(Script("FRAMETESTBOX", {Expect(kValueEdit, "1.5"), Type(kCountEdit, "12"), "OK",
                                             Type(kCountEdit, "7"), Type(kValueEdit, "x"), "OK",
                                             Type(kValueEdit, "-2e1"), Type(kNameEdit, "abcd"), "OK",
                                             Type(kNameEdit, "xyz"), "OK"}));
  EXPECT_EQ(RunDataDialog(d, 0), ui::IDOK);
  ASSERT_EQ(host_.boxes().size(), 3u);
  EXPECT_EQ(host_.boxes()[0].request.text, IntegerRangeMessage(1, 9));
  EXPECT_EQ(host_.boxes()[1].request.text, NumberMessage());
  EXPECT_EQ(host_.boxes()[2].request.text, TextLengthMessage(3));
  EXPECT_EQ(n, 7);
  EXPECT_EQ(v, -20);
  EXPECT_EQ(t, "xyz");
}

// The status line's panes after the first stand in sunken frames: a shadow line along their top
// and a light line along their bottom, one of each per pane.
TEST(FrameStatusLine, PanesAfterTheFirstHaveSunkenFrames) {
  ui::ScriptedHost host;
  ui::SetHost(&host);
  {
    TextDocument doc;
    View view;
    Frame::Options o;
    o.className = "FrameStatusFrame";
    o.title = "Panes";
    o.statusPanes = 4;
    Frame frame(o, doc, view);
    ASSERT_TRUE(frame.Create(0, 0, 500, 200));
    ui::ShowWindow(frame.hwnd(), ui::SW_SHOW);
    frame.SetStatusText(2, "12.5Volt");
    // The pixels come from the window's surface, so the frame is shown and its pending paint
    // carried out before they are read.
    ui::UpdateWindow(frame.hwnd());
    const ui::Surface* surface = ui::GetWindowSurface(frame.hwnd());
    ASSERT_NE(surface, nullptr);
    ui::RECT client{};
    ui::GetClientRect(frame.hwnd(), &client);
    // Runs of one colour along a row of the status line.
    const auto runs = [&](int y, std::uint32_t colour) {
      int count = 0;
      bool inside = false;
      for (int x = 0; x < client.right; ++x) {
        const bool is = (surface->pixel(x, y) & 0xFFFFFF) == colour;
        // Counts only the first pixel of a run: for the sequence no, yes, yes, no, yes the count
        // goes to 2. Two frames that touched would merge into one run.
        count += is && !inside;
        inside = is;
      }
      return count;
    };
    // The status line fills the bottom of the client area. With 4 panes, panes 1 to 3 have frames
    // and pane 0 has none, so each of the two rows must show 3 runs.
    const int top = client.bottom - frame.StatusHeight();
    EXPECT_EQ(runs(top + 1, 0x808080), 3) << "shadow above panes 1 to 3";
    EXPECT_EQ(runs(client.bottom - 2, 0xFFFFFF), 3) << "light below panes 1 to 3";
  }
  ui::MSG msg;
  while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&msg);
  ui::SetHost(nullptr);
}

}  // namespace
}  // namespace addons
