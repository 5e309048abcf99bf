// ZEZADOD under the Qt host (offscreen): the toolbox starts connected to an acquisition with a
// file open, a button of a docked bar and one of a floated bar post their commands, and closing
// both bars (the docked one floated first) ends the program's loop with the closing notice. The
// buttons show their images and tips through Qt, and those the polled state holds down look
// pressed (the window pictures of both bars are kept where KX_KEEP_PICTURES names a folder).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include "addons/zezadod/tests/support/fake_acquisition.h"
#include "addons/zezadod/toolbox_app.h"
#include "ui/qt/qt_host.h"
#include "ui/qt/testing/dialog_gallery.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace kx::zezadod {
namespace {

// Ends the toolbox's frame (through its owner, as the program's end does) and takes the quit its
// end posts, which is this test's.
void EndToolbox(ToolboxApp& app) {
  app.frame.reset();
  ui::MSG m;
  while (ui::PeekMessage(&m, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&m);
}

TEST(ZezadodQt, ButtonsOfDockedAndFloatingBarsPostAndClosingBothBarsEnds) {
  ui::QtHost host;
  test::FakeAcquisition acq;
  acq.set(true, false);
  ToolboxApp app;
  ASSERT_TRUE(ToolboxInitInstance(app, {}, acq.driver()));
  int step = 0;
  host.setIdleHook([&](ui::HWND modal) {
    if (modal != 0) return;
    switch (step++) {
      case 0:
        OnToolboxTimer(app);  // the poll: connected
        ui::UserClick(app.control->button(ID_START_STOP));
        app.format->Float(40, 40);
        break;
      case 1:
        ui::UserClick(app.format->button(ID_EXPAND));  // from the floating bar
        ui::PostMessage(app.format->hwnd(), ui::WM_CLOSE, 0, 0);
        app.control->Float(40, 100);
        break;
      case 2:
        ui::PostMessage(app.control->hwnd(), ui::WM_CLOSE, 0, 0);
        break;
      default:
        break;  // the poll timer sees both bars hidden and ends the toolbox
    }
  });
  EXPECT_EQ(ui::RunMessageLoop(), 0);
  const auto received = acq.take();
  ASSERT_GE(received.size(), 3u);
  EXPECT_EQ(received[0].second, 105u);
  EXPECT_EQ(received[1].second, 502u);
  EXPECT_EQ(received[2].second, 1301u);
  EndToolbox(app);
}

TEST(ZezadodQt, ButtonsShowTipsImagesAndThePolledStateAsPressed) {
  ui::QtHost host;
  test::FakeAcquisition acq;
  acq.set(true, false);
  acq.setDisplay(false, true, false);
  ToolboxApp app;
  ASSERT_TRUE(ToolboxInitInstance(app, {}, acq.driver()));
  const auto look = [&](ui::UINT id) {
    ui::MSG m;
    while (ui::PeekMessage(&m, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&m);
    QWidget* w = host.widgetOf(app.control->button(id) ? app.control->button(id) : app.format->button(id));
    QCoreApplication::processEvents();
    return w->grab().toImage();
  };
  OnToolboxTimer(app);  // connected, a file open, not recording, no grid, scrolling
  for (const ToolboxButton& b : ToolboxButtons()) {
    const ui::HWND button = app.control->button(b.id) ? app.control->button(b.id) : app.format->button(b.id);
    EXPECT_EQ(host.widgetOf(button)->toolTip().toStdString(), b.tip);
    EXPECT_TRUE(addons::IsWellFormed(*b.image)) << b.tip;
  }
  const QImage recordUp = look(ID_START_STOP), gridUp = look(ID_GRID), scrollDown = look(ID_SCROLL);
  acq.set(true, true);
  acq.setDisplay(true, false, false);
  OnToolboxTimer(app);  // recording, grid shown, oscilloscope mode
  EXPECT_NE(look(ID_START_STOP), recordUp) << "Rec shows pressed while recording";
  EXPECT_NE(look(ID_GRID), gridUp);
  EXPECT_NE(look(ID_SCROLL), scrollDown) << "Scr released once the display stops scrolling";
  ui::gallery::Gallery gallery(host, "ZEZADOD");
  gallery.showWindow(app.frame->hwnd(), "recording");
  for (const auto& finding : gallery.findings()) ADD_FAILURE() << finding.window << ": " << finding.what;
  EndToolbox(app);
}

}  // namespace
}  // namespace kx::zezadod
