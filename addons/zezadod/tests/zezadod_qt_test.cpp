// ZEZADOD under the Qt host (offscreen): the toolbox starts connected to an acquisition with a
// file open, a button of a docked bar and one of a floated bar post their commands, and closing
// both bars (the docked one floated first) ends the program's loop with the closing notice.
#include <gtest/gtest.h>

#include "addons/zezadod/tests/support/fake_acquisition.h"
#include "addons/zezadod/toolbox_app.h"
#include "ui/qt/qt_host.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace kx::zezadod {
namespace {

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
}

}  // namespace
}  // namespace kx::zezadod
