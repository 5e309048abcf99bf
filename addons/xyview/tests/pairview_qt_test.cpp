// PAIRVIEW under the Qt host (offscreen): the viewer starts on a driver with a published header,
// Go draws the pair's trace into the view's window, and the colour dialog (owner-drawn buttons)
// is presented and answered as a person would; closing the frame ends the program's loop. The
// window at its default size and every dialog in the dialog gallery: the tool row fits the
// window, the view's scroll bar moves the data cursor (and, with no cursor shown, its thumb stays
// where the program has it), no caption runs into its field. Opened as a person opens them, the
// menus show the commands' states of that moment and the status line their prompts, and the
// system menu offers "Always On Top".
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolButton>

#include "addons/xyview/tests/support/fake_driver.h"
#include "addons/xyview/xy_app.h"
#include "addons/xyview/xy_dialogs.h"
#include "platform/tests/support/child_process.h"
#include "ui/qt/qt_host.h"
#include "ui/qt/testing/dialog_gallery.h"
#include "ui/window/accelerator.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window_surface.h"

namespace kx::xy {
namespace {

// A driver whose pair of channels ramps together: a diagonal trace.
std::unique_ptr<test::FakeDriver> RampDriver() {
  auto driver = std::make_unique<test::FakeDriver>();
  driver->header = test::MakeHeader(test::HeaderFields{{1, 2}});
  driver->ring.resize(4000);
  for (std::size_t i = 0; i < driver->ring.size(); ++i)
    driver->ring[i] = static_cast<std::int16_t>(((i / 2) % 64) * 800 - 25600);
  return driver;
}

// The viewer started on that driver in one-frame mode, its profile in a folder of the test's.
class PairviewQt : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(XyInitInstance(app, {"-DKX104NT.DLL"}, RampDriver()));
    app.settings.Loop = 0;
  }
  const kxtest::TempFolder config;
  const test::ScopedEnvironment configFolder{"KX_CONFIG_DIR", config.path()};
  ui::QtHost host;
  XyApp app;
};

TEST_F(PairviewQt, GoDrawsTheTraceAndTheColourDialogIsAnswered) {
  int traced = -1;
  bool asked = false, answered = false;
  host.setIdleHook([&](ui::HWND modal) {
    if (modal != 0) {
      if (ui::DialogTemplateName(modal) == kColourBox && !answered) {
        answered = true;
        ui::UserClick(ui::GetDlgItem(modal, kFirstColourButton + 3));
        ui::PostMessage(modal, ui::WM_COMMAND, ui::IDOK, 0);
      }
      return;
    }
    if (traced < 0) {
      app.frame->RunCommand(ID_GO);
      traced = 0;
      if (const ui::Surface* s = ui::GetWindowSurface(app.view->hwnd(), false)) {
        for (int y = 0; y < s->height(); ++y)
          for (int x = 0; x < s->width(); ++x) traced += (s->row32(y)[x] & 0xFFFFFF) == 0x0000FF;  // palette 12, blue, as XRGB
      }
      return;
    }
    if (!asked) {
      asked = true;
      ui::PostMessage(app.frame->hwnd(), ui::WM_COMMAND, ID_BACK_COLOR, 0);
      return;
    }
    if (answered) ui::PostMessage(app.frame->hwnd(), ui::WM_CLOSE, 0, 0);
  });
  ui::ShowWindow(app.frame->hwnd(), ui::SW_SHOWNORMAL);
  EXPECT_EQ(ui::RunMessageLoop(app.frame->hwnd(), ui::LoadAccelerators("PAIRVIEW")), 0);
  EXPECT_GT(traced, 200) << "the trace in group 1's colour";
  EXPECT_TRUE(answered);
  EXPECT_EQ(app.settings.BackColorIndex, 3);
}

TEST_F(PairviewQt, TheWindowAndEveryDialogShowAsLaidOut) {
  const ui::HWND frame = app.frame->hwnd();
  ui::gallery::Gallery gallery(host, "PAIRVIEW");
  app.frame->RunCommand(ID_GO);
  app.frame->RunCommand(ID_CURSOR1);
  ASSERT_EQ(app.view->activeCursor(), 0);
  ui::MSG m;
  while (ui::PeekMessage(&m, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&m);  // the buttons paint
  gallery.showWindow(frame, "main");

  // The view's own scroll bar moves the data cursor along the trail; with no cursor shown a
  // page step leaves the thumb where it is.
  QScrollBar* bar = host.widgetOf(app.view->hwnd())->parentWidget()->findChild<QScrollBar*>();
  ASSERT_NE(bar, nullptr);
  app.frame->RunCommand(ID_CURSOR1);  // off
  ASSERT_FALSE(app.view->cursorShown());
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  while (ui::PeekMessage(&m, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&m);
  EXPECT_EQ(bar->value(), 0);
  app.frame->RunCommand(ID_CURSOR1);  // on again, at 0
  const QRect view = host.widgetOf(app.view->hwnd())->geometry();
  EXPECT_EQ(bar->geometry().top(), view.bottom() + 1) << "under the plot";
  EXPECT_EQ(bar->maximum(), app.view->scrollMax());
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  while (ui::PeekMessage(&m, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&m);
  EXPECT_EQ(app.view->cursorPos(), 5);
  EXPECT_EQ(ui::GetScrollPos(app.view->hwnd(), ui::SB_HORZ), 5);

  gallery.showDialog([&] { RunAboutDialog(frame); });
  gallery.showDialog([&] { RunChannelDialog(frame, *app.doc); });
  gallery.showDialog([&] { RunLimitLinesDialog(frame, *app.doc); });
  int colour = 3;
  gallery.showDialog([&] { RunColourDialog(frame, colour); });
  gallery.showDialog([&] { RunViewAreaDialog(frame, *app.doc); });
  int xStep = 100, yStep = 80;
  gallery.showDialog([&] { RunGridSetupDialog(frame, xStep, yStep); });
  std::array<std::string, 3> remarks{"Line one", "Line two", "Line three"};
  gallery.showDialog([&] { RunRemarksDialog(frame, remarks); });
  for (const auto& finding : gallery.findings()) ADD_FAILURE() << finding.window << ": " << finding.what;
  EXPECT_EQ(gallery.unshown(), std::vector<std::string>{});
  app.frame.reset();
  while (ui::PeekMessage(&m, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&m);  // the frame's quit, this test's
}

TEST_F(PairviewQt, MenusShowTheStatesOfTheMomentTheirPromptsAndTheSystemMenusItem) {
  const ui::HWND frame = app.frame->hwnd();
  auto* menuBar = host.widgetOf(frame)->findChild<QMenuBar*>();
  ASSERT_NE(menuBar, nullptr);
  const auto item = [](QMenu* menu, ui::UINT id) -> QAction* {
    for (QAction* a : menu->actions())
      if (!a->menu() && a->data().toUInt() == id) return a;
    return nullptr;
  };
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      ui::MSG m;
      while (ui::PeekMessage(&m, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&m);
    }
  };
  // Loop Mode was turned off behind the menus' back (the fixture does): opening File shows it.
  QMenu* file = menuBar->actions().at(0)->menu();
  ASSERT_NE(file, nullptr);
  file->popup(QPoint(0, 0));
  ASSERT_NE(item(file, ID_LOOP), nullptr);
  EXPECT_FALSE(item(file, ID_LOOP)->isChecked());
  ASSERT_NE(item(file, ID_GO), nullptr);
  EXPECT_TRUE(item(file, ID_GO)->isEnabled()) << "the acquisition runs";
  item(file, ID_GO)->hover();
  EXPECT_EQ(app.frame->StatusText(0), "Acquire data for the XY Viewer");
  file->hide();
  settle();
  EXPECT_EQ(app.frame->StatusText(0), "");

  auto* box = qobject_cast<QToolButton*>(menuBar->cornerWidget(Qt::TopLeftCorner));
  ASSERT_NE(box, nullptr);
  box->click();
  auto* system = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(system, nullptr);
  QAction* onTop = item(system, kTopMostItem);
  ASSERT_NE(onTop, nullptr);
  EXPECT_EQ(onTop->text(), "Always On &Top");
  onTop->trigger();
  system->hide();
  settle();
  EXPECT_TRUE(app.topMost);
  EXPECT_TRUE(ui::IsTopmost(frame));
  box->click();
  system = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(system, nullptr);
  EXPECT_TRUE(item(system, kTopMostItem)->isChecked());
  system->hide();
  settle();
  app.frame.reset();
  settle();
}

}  // namespace
}  // namespace kx::xy
