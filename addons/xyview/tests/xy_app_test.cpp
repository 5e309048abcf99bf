// PAIRVIEW's start and end in the test process: the library that cannot be bound (by where its
// name came from) and the missing acquisition end the start with their messages; a started
// viewer saves and loads templates through the frame's file commands, follows KivrelUpdate, and
// ends on KivrelExit, writing its settings in its section.
#include <gtest/gtest.h>

#include "platform/tests/support/child_process.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "addons/xyview/tests/support/fake_driver.h"
#include "addons/xyview/xy_app.h"
#include "addons/xyview/xy_dialogs.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "ui/bus/message_bus.h"
#include "ui/host/scripted_host.h"
#include "ui/window/help.h"
#include "ui/window/menu.h"
#include "ui/window/window_decorations.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/messages.h"

namespace kx::xy {
namespace {

using ui::test::Script;
using ui::test::Type;

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out.flush());
}

class XyAppTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::SetHost(&host_); }
  void TearDown() override {
    app_.frame.reset();
    pump();  // the frame's end posts a quit: it is this test's, not the next one's
    ui::SetHost(nullptr);
  }
  std::unique_ptr<test::FakeDriver> running() {
    auto d = std::make_unique<test::FakeDriver>();
    d->header = test::MakeHeader(test::HeaderFields{{1, 2, 3}});
    d->ring.assign(3000, 100);
    return d;
  }
  // Dispatches what is queued; true when a WM_QUIT came.
  bool pump() {
    ui::MSG msg;
    bool quit = false;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
      if (msg.message == ui::WM_QUIT) quit = true;
      ui::DispatchMessage(&msg);
    }
    return quit;
  }

  // The profile files of these tests in a folder of their own.
  kxtest::TempFolder config_;
  test::ScopedEnvironment configFolder_{"KX_CONFIG_DIR", config_.path()};
  ui::ScriptedHost host_;
  XyApp app_;
};

TEST_F(XyAppTest, StartFailuresShowTheirTextWithTheLibraryAsCaption) {
  struct Case {
    std::vector<std::string> arguments;
    std::unique_ptr<test::FakeDriver> driver;
    std::string caption, text;
  };
  auto stopped = std::make_unique<test::FakeDriver>();
  Case cases[] = {
      {{}, nullptr, "kx2s32.dll", LinkFailureText(false)},
      {{"-DNOSUCH.DLL"}, nullptr, "NOSUCH.DLL", LinkFailureText(true)},
      {{"-DKX104NT.DLL"}, std::move(stopped), "KX104NT.DLL", kNoAcquisition},
  };
  for (Case& c : cases) {
    XyApp app;
    EXPECT_FALSE(XyInitInstance(app, c.arguments, std::move(c.driver)));
    ASSERT_FALSE(host_.boxes().empty());
    EXPECT_EQ(host_.boxes().back().request.caption, c.caption);
    EXPECT_EQ(host_.boxes().back().request.text, c.text);
    EXPECT_EQ(host_.boxes().back().request.owner, 0u);
    XySaveSettings(app);
  }
  EXPECT_FALSE(std::filesystem::exists(plat::ConfigFolder() + kProfileFile)) << "nothing is written after a failed start";
}

TEST_F(XyAppTest, TemplatesUpdatesAndTheExitMessage) {
  const kxtest::TempFolder folder;
  ASSERT_TRUE(XyInitInstance(app_, {"-DKX104NT.DLL", "-NBench_3"}, running()));
  EXPECT_EQ(ui::GetWindowText(app_.frame->hwnd()), "Bench_3");
  EXPECT_TRUE(app_.doc->IsConfigValid());
  EXPECT_FALSE(app_.frame->StateOf(addons::ID_FILE_SAVE_AS)->enabled) << "templates only in template mode";

  app_.settings.UseTemplate = 1;
  app_.settings.TemplateMaxX = 7;
  const std::string path = folder.path() + "bench.kxy";
  host_.answerFileDialog(path);
  EXPECT_TRUE(app_.frame->RunCommand(addons::ID_FILE_SAVE_AS));
  EXPECT_EQ(std::filesystem::file_size(path), 778u);
  app_.settings.TemplateMaxX = 1;
  host_.answerFileDialog(path);
  EXPECT_TRUE(app_.frame->RunCommand(addons::ID_FILE_OPEN));
  EXPECT_EQ(app_.settings.TemplateMaxX, 7);
  EXPECT_EQ(app_.frame->recentFiles(), std::vector<std::string>{path});
  app_.settings.UseTemplate = 0;

  // A new header with the pair elsewhere: KivrelUpdate reads it again.
  static_cast<test::FakeDriver&>(*app_.driver).header = test::MakeHeader(test::HeaderFields{{4, 2, 1}});
  ui::PostMessage(app_.frame->hwnd(), ui::RegisterWindowMessage("KivrelUpdate"), 0, 0);
  pump();
  EXPECT_EQ(app_.doc->XIndex(0), 2);

  app_.settings.InvertX = 1;
  const ui::HWND frame = app_.frame->hwnd();
  ui::PostMessage(frame, ui::RegisterWindowMessage("KivrelExit"), 0, 0);
  EXPECT_TRUE(pump()) << "the program's loop ends";
  EXPECT_FALSE(ui::IsWindow(frame));
  XySaveSettings(app_);
  EXPECT_EQ(plat::GetPrivateProfileInt("Setting-DKX104NT.DLL", "InvertX", 0, kProfileFile), 1);
  EXPECT_EQ(ReadSettings("Setting-DKX104NT.DLL", kProfileFile).InvertX, 1) << "set again at the next start";
}

// The session ends (log-off or shut-down) while the viewer runs: once every window agreed, the
// process ends without leaving its message loop, so the channels and remarks the user entered
// must already be in the profile for the next start. A session end refused elsewhere goes on.
TEST_F(XyAppTest, WhatTheUserEnteredIsKeptWhenTheSessionEnds) {
  const struct {
    const char* what;
    ui::LPARAM flags;
  } cases[] = {{"log-off", ui::ENDSESSION_LOGOFF}, {"shut-down", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(plat::ProfilePath(kProfileFile));
    XyApp app;
    ASSERT_TRUE(XyInitInstance(app, {"-DKX104NT.DLL"}, running()));
    const ui::HWND frame = app.frame->hwnd();
    host_.scriptDialog(Script(kChannelBox, {Type(kChannelX[0], "3"), Type(kChannelY[0], "1"), "OK"}));
    app.frame->RunCommand(ID_CHANNELS);
    host_.scriptDialog(Script(kRemarksBox, {Type(kFirstRemarkEdit + 1, "Bench 3 probe B"), "OK"}));
    app.frame->RunCommand(ID_REMARKS);
    ASSERT_EQ(app.settings.XChannel[0], 2) << "the dialog took the entry";

    // Another window refused: nothing ends, and nothing needs writing yet.
    ASSERT_NE(ui::SendMessage(frame, ui::WM_QUERYENDSESSION, 0, c.flags), 0) << "the viewer agrees";
    ui::SendMessage(frame, ui::WM_ENDSESSION, ui::FALSE, c.flags);
    EXPECT_TRUE(ui::IsWindow(frame));
    // Every window agreed: the process ends here.
    ui::SendMessage(frame, ui::WM_ENDSESSION, ui::TRUE, c.flags);

    const XySettings next = ReadSettings("Setting-DKX104NT.DLL", kProfileFile);
    EXPECT_EQ(next.XChannel[0], 2) << "channel 3, numbered from 1";
    EXPECT_EQ(next.YChannel[0], 0);
    EXPECT_EQ(next.Lines[1], "Bench 3 probe B");
    app.frame.reset();
    pump();
  }
}

// A viewer killed (or crashed) never reaches its exit: what the user set through a dialog or a
// menu item must already be in the profile when the command is done, for the next start.
TEST_F(XyAppTest, WhatTheUserSetIsInTheProfileBeforeTheViewerEnds) {
  using ui::test::Click;
  const struct {
    const char* what;
    ui::UINT command;
    std::string dialog;  // its script, or none for a menu item without a dialog
    std::function<void(const XySettings&)> check;
    bool fromMenu = false;  // sent as the menu's message to the frame window
  } cases[] = {
      {"channels", ID_CHANNELS, Script(kChannelBox, {Type(kChannelX[0], "3"), Type(kChannelY[0], "1"), Type(kDepthEdit, "256"), "OK"}),
       [](const XySettings& s) {
         EXPECT_EQ(s.XChannel[0], 2);
         EXPECT_EQ(s.YChannel[0], 0);
         EXPECT_EQ(s.XYDepth, 256);
       }},
      {"grid", ID_GRID_SETUP, Script(kGridSetupBox, {Type(kGridXEdit, "14"), Type(kGridYEdit, "6"), "OK"}),
       [](const XySettings& s) {
         EXPECT_EQ(s.XStep, 140);
         EXPECT_EQ(s.YStep, 60);
       }},
      {"background colour", ID_BACK_COLOR, Script(kColourBox, {Click(kFirstColourButton + 4), "OK"}),
       [](const XySettings& s) { EXPECT_EQ(s.BackColorIndex, 4); }},
      {"trace colour of group 3", ID_LINE_COLOR3, Script(kColourBox, {Click(kFirstColourButton + 9), "OK"}),
       [](const XySettings& s) { EXPECT_EQ(s.LineColorIndex[2], 9); }},
      {"remarks", ID_REMARKS, Script(kRemarksBox, {Type(kFirstRemarkEdit + 2, "rig 7"), "OK"}),
       [](const XySettings& s) { EXPECT_EQ(s.Lines[2], "rig 7"); }},
      {"full range", ID_VIEW_AREA, Script(kViewAreaBox, {Click(kFullRange)}),
       [](const XySettings& s) {
         EXPECT_EQ(s.ViewBoxLeft, -0x8000);
         EXPECT_EQ(s.ViewBoxTop, 0x7FFF);
       }},
      {"inverted X", ID_INVERT_X, "", [](const XySettings& s) { EXPECT_EQ(s.InvertX, 1); }},
      {"template mode", ID_USE_TEMPLATE, "", [](const XySettings& s) { EXPECT_EQ(s.UseTemplate, 1); }},
      {"legend from the menu", ID_LEGEND, "", [](const XySettings& s) { EXPECT_EQ(s.Legend, 1); }, true},
      {"grid from the menu", ID_GRID_SETUP, Script(kGridSetupBox, {Type(kGridXEdit, "5"), "OK"}),
       [](const XySettings& s) { EXPECT_EQ(s.XStep, 50); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(plat::ProfilePath(kProfileFile));
    ASSERT_TRUE(WriteFile(plat::ProfilePath(kProfileFile), "[Setting-DKX104NT.DLL]\nViewBoxTop=4000\nViewBoxBottom=-4000\n"
                                                           "ViewBoxLeft=-4000\nViewBoxRight=4000\n"));
    XyApp app;
    ASSERT_TRUE(XyInitInstance(app, {"-DKX104NT.DLL"}, running()));
    if (!c.dialog.empty()) host_.scriptDialog(c.dialog);
    if (c.fromMenu) {
      ui::SendMessage(app.frame->hwnd(), ui::WM_COMMAND, c.command, 0);
    } else {
      ASSERT_TRUE(app.frame->RunCommand(c.command));
    }
    c.check(ReadSettings("Setting-DKX104NT.DLL", kProfileFile));
    app.frame.reset();
    pump();
  }
}

TEST_F(XyAppTest, LoopTimerStatusPanesTopmostAndMinimumSize) {
  ASSERT_TRUE(XyInitInstance(app_, {"-DKX104NT.DLL"}, running()));
  auto& driver = static_cast<test::FakeDriver&>(*app_.driver);
  host_.setAutoAdvance(false);
  app_.frame->RunCommand(ID_GO);  // Loop on: the first tick after 250 ms, then every 20 ms
  EXPECT_TRUE(app_.frame->StateOf(ID_GO)->checked);
  EXPECT_EQ(driver.copies.size(), 1u);
  host_.advance(249);
  pump();
  EXPECT_EQ(driver.copies.size(), 1u);
  host_.advance(1);
  pump();
  EXPECT_EQ(driver.copies.size(), 2u);
  host_.advance(20);
  pump();
  EXPECT_EQ(driver.copies.size(), 3u) << "every 20 ms after the first tick";
  app_.frame->RunCommand(ID_GO);  // off
  EXPECT_FALSE(app_.view->running());
  host_.advance(100);
  pump();
  EXPECT_EQ(driver.copies.size(), 3u);

  // The acquisition stops while the loop runs: the next configuration read stops the loop
  // (its message is dropped while running) and Go is no longer offered.
  app_.frame->RunCommand(ID_GO);
  driver.ring.clear();
  ui::PostMessage(app_.frame->hwnd(), ui::RegisterWindowMessage("KivrelUpdate"), 0, 0);
  pump();
  EXPECT_FALSE(app_.view->running());
  EXPECT_FALSE(app_.frame->StateOf(ID_GO)->enabled);
  host_.advance(300);
  pump();
  EXPECT_EQ(driver.copies.size(), 4u) << "no tick acquires any more";
  EXPECT_TRUE(host_.boxes().empty());
  driver.ring.assign(3000, 100);
  app_.doc->ReadConfiguration();

  app_.frame->RunCommand(ID_CURSOR1);
  EXPECT_EQ(app_.frame->StatusText(1), "0");
  EXPECT_EQ(app_.frame->StatusText(2), app_.doc->FormatX(app_.doc->GetXTrail(0)[0], true, 0));
  app_.frame->RunCommand(ID_USE_INDEX);
  EXPECT_EQ(app_.frame->StatusText(1), "0.000000sec");
  app_.frame->RunCommand(ID_STATUS_CLEAR);
  EXPECT_EQ(app_.frame->StatusText(3), "");

  ui::SendMessage(app_.frame->hwnd(), ui::WM_SYSCOMMAND, kTopMostItem, 0);
  EXPECT_TRUE(ui::IsTopmost(app_.frame->hwnd()));
  ui::SendMessage(app_.frame->hwnd(), ui::WM_SYSCOMMAND, kTopMostItem, 0);
  EXPECT_FALSE(ui::IsTopmost(app_.frame->hwnd()));

  ui::ClearRecordedHelpRequests();
  app_.frame->RunCommand(ID_HELP_INDEX);
  ASSERT_EQ(ui::RecordedHelpRequests().size(), 1u);
  EXPECT_EQ(ui::RecordedHelpRequests()[0].file, "PAIRVIEW.HLP");
  app_.view->Go();  // running: help is not offered
  app_.frame->RunCommand(ID_HELP_INDEX);
  EXPECT_EQ(ui::RecordedHelpRequests().size(), 1u);
  app_.view->Go();

  ui::MINMAXINFO info;
  ui::SendMessage(app_.frame->hwnd(), ui::WM_GETMINMAXINFO, 0, reinterpret_cast<ui::LPARAM>(&info));
  EXPECT_GE(info.ptMinTrackSize.x, 300) << "XStep 100: three times it";
  EXPECT_LT(info.ptMinTrackSize.x, 340);
}

// At start with an acquisition running, Go is offered in the menu and on its button; buttons of
// checked commands show pressed; a highlighted menu item's prompt stands in the status line
// until the menus close.
TEST_F(XyAppTest, CommandStatesAtStartPressedButtonsAndMenuPrompts) {
  ASSERT_TRUE(XyInitInstance(app_, {"-DKX104NT.DLL"}, running()));
  const ui::HWND frame = app_.frame->hwnd();
  EXPECT_EQ(ui::GetMenuState(ui::GetMenu(frame), ID_GO, ui::MF_BYCOMMAND) & ui::MF_GRAYED, 0u);
  EXPECT_TRUE(ui::IsWindowEnabled(app_.frame->toolButton(ID_GO)));
  EXPECT_EQ(ui::GetWindowToolTip(app_.frame->toolButton(ID_GO)), "Aquire");

  const auto pressed = [&](ui::UINT id) {
    return (ui::SendMessage(app_.frame->toolButton(id), ui::BM_GETSTATE, 0, 0) & ui::BST_PUSHED) != 0;
  };
  EXPECT_TRUE(pressed(ID_GRID)) << "the grid is on";
  EXPECT_FALSE(pressed(ID_INVERT_X));
  app_.frame->RunCommand(ID_GRID);
  app_.frame->RunCommand(ID_INVERT_X);
  EXPECT_FALSE(pressed(ID_GRID));
  EXPECT_TRUE(pressed(ID_INVERT_X));
  app_.settings.Loop = 0;
  app_.frame->RunCommand(ID_GO);  // one frame: the first cursor can be shown
  app_.frame->RunCommand(ID_CURSOR1);
  EXPECT_TRUE(pressed(ID_CURSOR1));
  EXPECT_FALSE(pressed(ID_CURSOR2));

  app_.frame->SetStatusText(0, "Ready");
  const ui::HMENU menu = ui::GetMenu(frame);
  ui::SendMessage(frame, ui::WM_MENUSELECT, ui::MAKEWPARAM(ID_GO, 0), menu);
  EXPECT_EQ(app_.frame->StatusText(0), "Acquire data for the XY Viewer");
  ui::SendMessage(frame, ui::WM_MENUSELECT, ui::MAKEWPARAM(ID_SAVE_DATA, 0), menu);
  EXPECT_EQ(app_.frame->StatusText(0), "Save data in CSV format");
  ui::SendMessage(frame, ui::WM_MENUSELECT, ui::MAKEWPARAM(0, ui::MF_POPUP), menu);
  EXPECT_EQ(app_.frame->StatusText(0), "") << "a pop-up has no prompt";
  ui::SendMessage(frame, ui::WM_MENUSELECT, ui::MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(app_.frame->StatusText(0), "Ready") << "the menus closed";
}

// A damaged template (garbage where the numbers stand) is refused with the usual message and
// changes nothing; a template whose limit line runs out to a huge value draws the visible part.
TEST_F(XyAppTest, DamagedTemplatesAreRefusedAndHugeLimitsAreDrawnClipped) {
  const kxtest::TempFolder folder;
  ASSERT_TRUE(XyInitInstance(app_, {"-DKX104NT.DLL"}, running()));
  app_.settings.UseTemplate = 1;
  app_.frame->RunCommand(ID_GO);
  const std::string damaged = folder.path() + "damaged.kxy";
  ASSERT_TRUE(WriteFile(damaged, std::string(10240, '\xFF')));
  host_.answerFileDialog(damaged);
  app_.frame->RunCommand(addons::ID_FILE_OPEN);
  ASSERT_FALSE(host_.boxes().empty());
  EXPECT_EQ(host_.boxes().back().request.text, "Failed to open document.");
  EXPECT_EQ(app_.settings.TemplateMaxX, 5) << "unchanged";
  EXPECT_EQ(app_.settings.XStep, 100) << "unchanged";

  XySettings far = app_.settings;
  far.TemplateLimits[0] = {0.0f, 0.0f, 1e30f, 0.0f};  // from the middle out to 1e30 along y = 0
  const std::string huge = folder.path() + "far.kxy";
  const std::vector<std::uint8_t> bytes = WriteTemplate(far);
  ASSERT_TRUE(WriteFile(huge, std::string(bytes.begin(), bytes.end())));
  host_.answerFileDialog(huge);
  app_.frame->RunCommand(addons::ID_FILE_OPEN);
  EXPECT_EQ(app_.settings.TemplateLimits[0].ex, 1e30f);
  const ui::Surface* plot = app_.view->plotBitmap();
  ASSERT_NE(plot, nullptr);
  const int w = app_.view->plotWidth(), h = app_.view->plotHeight();
  const std::uint32_t limit = 0x00FF00;  // palette 5
  for (int x = w / 2; x < w; x += 7) EXPECT_EQ(plot->pixel(x, h / 2) & 0xFFFFFF, limit) << x;
}

// A template's channel words are taken only when Channel Selection would take them: garbage is
// refused with the usual message, the settings stay and Go still runs without a complaint; a
// group switched off (none, as written or as the profile gives it back) is taken.
TEST_F(XyAppTest, TemplatesWithChannelsChannelSelectionWouldRefuseAreRefused) {
  const kxtest::TempFolder folder;
  ASSERT_TRUE(XyInitInstance(app_, {"-DKX104NT.DLL"}, running()));
  app_.settings.UseTemplate = 1;
  app_.settings.Loop = 0;
  struct Case {
    const char* name;
    std::size_t offset;  // of the channel word: X1 184, Y1 186, X2 188 ...
    std::uint16_t word;
    bool taken;
  };
  const Case cases[] = {
      {"X1 garbage", 184, 0x4142, false},      {"Y1 garbage", 186, 0x2020, false},
      {"Y1 equal to X1", 186, 0, false},       {"Y1 beyond 28", 186, 29, false},
      {"X3 garbage", 192, 0x7A7A, false},      {"Y4 -2", 198, 0xFFFE, false},
      {"X1 243", 184, 243, true},              {"X2 none as written", 188, 0xFFFF, true},
      {"Y2 none from the profile", 190, 255, true}, {"Y4 28", 198, 28, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XySettings fromFile = app_.settings;
    fromFile.TemplateMaxX = 9;
    std::vector<std::uint8_t> bytes = WriteTemplate(fromFile);
    std::memcpy(&bytes[c.offset], &c.word, 2);
    const std::string path = folder.path() + "channels.kxy";
    ASSERT_TRUE(WriteFile(path, std::string(bytes.begin(), bytes.end())));
    const XySettings before = app_.settings;
    const std::size_t boxes = host_.boxes().size();
    host_.answerFileDialog(path);
    app_.frame->RunCommand(addons::ID_FILE_OPEN);
    if (c.taken) {
      EXPECT_EQ(host_.boxes().size(), boxes);
      EXPECT_EQ(app_.settings.TemplateMaxX, 9);
    } else {
      ASSERT_EQ(host_.boxes().size(), boxes + 1);
      EXPECT_EQ(host_.boxes().back().request.text, "Failed to open document.");
      EXPECT_EQ(app_.settings.TemplateMaxX, before.TemplateMaxX) << "unchanged";
      EXPECT_EQ(app_.settings.XChannel, before.XChannel);
      EXPECT_EQ(app_.settings.YChannel, before.YChannel);
      app_.frame->RunCommand(ID_GO);
      EXPECT_TRUE(app_.doc->IsConfigValid());
      EXPECT_EQ(host_.boxes().size(), boxes + 1) << "Go runs without a complaint";
    }
    app_.settings = before;
  }
}

// Grid divisions wider than any page, from the profile or from a template (with Use Template on),
// are held to the most the viewer takes; Print then puts the gridded plot on the page.
TEST_F(XyAppTest, GridDivisionsWiderThanThePageStillPrintThePlot) {
  const kxtest::TempFolder folder;
  XySettings wide;
  wide.UseTemplate = 1;
  wide.XStep = 65535;
  const std::vector<std::uint8_t> bytes = WriteTemplate(wide);
  const std::string wideTemplate = folder.path() + "wide.kxy";
  ASSERT_TRUE(WriteFile(wideTemplate, std::string(bytes.begin(), bytes.end())));
  struct Case {
    const char* name;
    const char* key;
    std::string value;
    std::string templatePath;
  };
  const Case cases[] = {{"XStep 3000 in the profile", "XStep", "3000", ""},
                        {"YStep 3000 in the profile", "YStep", "3000", ""},
                        {"XStep 65535 in a template", "UseTemplate", "1", wideTemplate}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(plat::ProfilePath(kProfileFile));
    plat::WritePrivateProfileString("Setting-DKX104NT.DLL", c.key, c.value.c_str(), kProfileFile);
    XyApp app;
    ASSERT_TRUE(XyInitInstance(app, {"-DKX104NT.DLL"}, running()));
    if (!c.templatePath.empty()) {
      host_.answerFileDialog(c.templatePath);
      app.frame->RunCommand(addons::ID_FILE_OPEN);
    }
    EXPECT_LE(app.settings.XStep, kMaxGridSteps);
    EXPECT_LE(app.settings.YStep, kMaxGridSteps);
    app.settings.Loop = 0;
    app.frame->RunCommand(ID_GO);
    ASSERT_TRUE(app.doc->DataPresent());
    host_.answerPrintDialog("Paper", ui::PrinterMetrics::sheet(8.5, 11, 100, 0.25));
    app.frame->RunCommand(ID_FILE_PRINT);
    ASSERT_FALSE(host_.printers().empty());
    ASSERT_EQ(host_.printers().back()->pages.size(), 1u);
    const ui::Surface& page = host_.printers().back()->pages[0];
    // Near the plot's top the grid's vertical lines, a few pixels apart, stand in the axes colour
    // (palette 2) across the page's left part.
    int gridPixels = 0;
    for (int x = 0; x < 400; ++x) gridPixels += (page.row32(5)[x] & 0xFFFFFF) == 0xFF0000;
    EXPECT_GE(gridPixels, 80);
    app.frame.reset();
    pump();
  }
}

}  // namespace
}  // namespace kx::xy
