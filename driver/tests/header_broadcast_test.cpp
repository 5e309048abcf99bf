// set_acq_header in one process announces the header to the windows of another: a listener
// that registered "KivrelUpdate" and "KivrelExit" itself receives them, with the window given to
// kx_msg_enable as lParam; readers see the change bits, and nothing once the header is withdrawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/tests/support/driver_test_support.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace kx::drv::test {
namespace {

struct Received {
  ui::UINT message;
  ui::WPARAM wParam;
  ui::LPARAM lParam;
};

TEST(HeaderBroadcast, PublishAndWithdrawReachAnotherProcessesWindows) {
  ScratchDir dir;
  std::string lib = CopyBuilt("KX100NT.so", dir.path(), "KX121NT.so");
  // The listener registers in an order of its own: the library must get the same ids by name,
  // not by counting its own registrations.
  ASSERT_GE(ui::RegisterWindowMessage("KxListenerOwnMessage"), 0xC000u);
  ui::UINT exit = ui::RegisterWindowMessage("KivrelExit");
  ui::UINT update = ui::RegisterWindowMessage("KivrelUpdate");
  ASSERT_GE(exit, 0xC000u);
  ASSERT_GE(update, 0xC000u);

  std::vector<Received> received;
  ui::WNDCLASS wc;
  wc.lpszClassName = "KxHeaderListener";
  wc.lpfnWndProc = [&](ui::HWND hwnd, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
    if (m == update || m == exit) received.push_back({m, w, l});
    // Only the safety timer ends the loops by quitting: a quit posted for a message the loop
    // already counted would stay in this thread's queue and end the next test's loop at once.
    if (m == ui::WM_TIMER) ui::PostQuitMessage(0);
    return ui::DefWindowProc(hwnd, m, w, l);
  };
  // The class's procedure refers to this test's locals: it goes with the test.
  ASSERT_NE(ui::RegisterClass(wc), 0u);
  struct ClassGuard {
    ~ClassGuard() { ui::UnregisterClass("KxHeaderListener"); }
  } classGuard;
  ui::HWND window = ui::CreateWindow("KxHeaderListener", "listener", ui::WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0);
  ASSERT_NE(window, 0u);
  ui::SetTimer(window, 1, 60000);

  std::string hwnd = std::to_string(window);
  ProbeProcess publisher(dir.file("publisher.out"),
                         {"load:" + lib, "msgenable:" + hwnd, "publish:1156", "waitfile:" + dir.file("withdraw"),
                          "withdraw"});
  ui::MSG msg;
  while (received.empty() && ui::GetMessage(&msg)) ui::DispatchMessage(&msg);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, update);
  EXPECT_EQ(received[0].wParam, 0u);
  EXPECT_EQ(static_cast<ui::UINT>(received[0].lParam), window);
  EXPECT_EQ(publisher.waitLine("publish"), "publish " + std::to_string(update));

  // A reader in this process sees the publication and its change bits.
  plat::Library library = plat::Library::Load(lib);
  auto copyHeader = library.proc<uint16_t (*)(int16_t, void*, uint32_t, uint16_t)>("kx_copy_header");
  ASSERT_NE(copyHeader, nullptr);
  std::vector<uint8_t> out(106);
  EXPECT_EQ(copyHeader(4, out.data(), 106, 1), 0xFFFF);
  EXPECT_EQ(copyHeader(4, out.data(), 106, 1), 0xFFFE);
  EXPECT_EQ(out[0], 4);

  WriteFile(dir.file("withdraw"), "");
  while (received.size() < 2 && ui::GetMessage(&msg)) ui::DispatchMessage(&msg);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].message, exit);
  EXPECT_EQ(publisher.waitLine("withdraw"), "withdraw 1");
  EXPECT_EQ(copyHeader(0, out.data(), 106, 0), 0);
  ui::DestroyWindow(window);
}

}  // namespace
}  // namespace kx::drv::test
