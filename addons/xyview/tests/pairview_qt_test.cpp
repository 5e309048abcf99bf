// PAIRVIEW under the Qt host (offscreen): the viewer starts on a driver with a published header,
// Go draws the pair's trace into the view's window, and the colour dialog (owner-drawn buttons)
// is presented and answered as a person would; closing the frame ends the program's loop.
#include <gtest/gtest.h>

#include "addons/xyview/tests/support/fake_driver.h"
#include "addons/xyview/xy_app.h"
#include "addons/xyview/xy_dialogs.h"
#include "platform/tests/support/child_process.h"
#include "ui/qt/qt_host.h"
#include "ui/window/accelerator.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window_surface.h"

namespace kx::xy {
namespace {

TEST(PairviewQt, GoDrawsTheTraceAndTheColourDialogIsAnswered) {
  const kxtest::TempFolder config;
  const test::ScopedEnvironment configFolder("KX_CONFIG_DIR", config.path());
  ui::QtHost host;
  auto driver = std::make_unique<test::FakeDriver>();
  driver->header = test::MakeHeader(test::HeaderFields{{1, 2}});
  driver->ring.resize(4000);
  for (std::size_t i = 0; i < driver->ring.size(); ++i)  // X and Y ramps: a diagonal trace
    driver->ring[i] = static_cast<std::int16_t>(((i / 2) % 64) * 800 - 25600);
  XyApp app;
  ASSERT_TRUE(XyInitInstance(app, {"-DKX104NT.DLL"}, std::move(driver)));
  app.settings.Loop = 0;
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

}  // namespace
}  // namespace kx::xy
