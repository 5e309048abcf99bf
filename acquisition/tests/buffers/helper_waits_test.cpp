// The waits on other processes: bounded, ended by the answer or by the peer's end, and painting
// the program's windows meanwhile without running anything else; the peer check that stops
// asking the driver once the shutdown has let it go.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "acquisition/buffers/acquisition_buffers.h"
#include "acquisition/buffers/handshake.h"
#include "acquisition/device/driver_exports.h"
#include "acquisition/tests/support/program_rig.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

class HelperWaits : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::WNDCLASS wc;
    wc.lpszClassName = "HelperWaitsTest";
    wc.lpfnWndProc = [this](ui::HWND w, ui::UINT m, ui::WPARAM wp, ui::LPARAM lp) -> ui::LRESULT {
      if (m == ui::WM_PAINT) ++paints;
      if (m == ui::WM_USER + 7) ++posted;
      // A window that posts to itself again on every message: its queue never empties (until
      // a guard far past every bound used here, so that a wait that misses its bound fails
      // instead of hanging the test).
      if (m == kReposted && !(floodUntil != 0 && plat::GetTickCount64() >= floodUntil)) {
        ++reposts;
        ui::PostMessage(w, kReposted, 0, 0);
      } else if (m == kReposted) {
        floodOutlived = true;
      }
      return ui::DefWindowProc(w, m, wp, lp);
    };
    ui::UnregisterClass(wc.lpszClassName);
    ui::RegisterClass(wc);
    window = ui::CreateWindow(wc.lpszClassName, "wait", ui::WS_OVERLAPPEDWINDOW | ui::WS_VISIBLE, 0, 0, 200, 100, 0, 0);
    ui::UpdateWindow(window);
    paints = 0;
  }
  void TearDown() override {
    ui::DestroyWindow(window);
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
    }
    if (semaphore) plat::CloseHandle(semaphore);
  }

  static constexpr ui::UINT kReposted = ui::WM_USER + 8;
  test::MessageRig messages;
  ui::HWND window = 0;
  int paints = 0, posted = 0, reposts = 0;
  std::uint64_t floodUntil = 0;
  bool floodOutlived = false;
  plat::HANDLE32 semaphore = plat::CreateSemaphore(nullptr, 0, 1);
};

// A bound of several slices, and one that passes within the first slice (as a bound does when the
// waiting thread is held up past it on a loaded machine).
TEST_F(HelperWaits, ASilentPeerEndsTheWaitAtItsBoundWhileTheWindowPaints) {
  for (const std::uint32_t boundMs : {300u, 20u}) {
    SCOPED_TRACE(boundMs);
    paints = 0;
    posted = 0;
    ui::InvalidateRect(window, nullptr, true);
    ui::PostMessage(window, ui::WM_USER + 7, 0, 0);
    const std::uint64_t start = plat::GetTickCount64();
    EXPECT_EQ(WaitForObjectPainting(semaphore, boundMs, [] { return true; }), PeerAnswer::timedOut);
    EXPECT_GE(plat::GetTickCount64() - start, boundMs);
    EXPECT_EQ(paints, 1) << "the window painted while it waited";
    EXPECT_EQ(posted, 0) << "nothing else ran";
    ui::MSG msg;
    ASSERT_TRUE(ui::PeekMessage(&msg, window, ui::WM_USER + 7, ui::WM_USER + 7, ui::PM_REMOVE));
  }
}

TEST_F(HelperWaits, TheAnswerOrThePeersEndEndsTheWait) {
  std::thread answer([this] {
    plat::Sleep(100);
    plat::ReleaseSemaphore(semaphore, 1, nullptr);
  });
  EXPECT_EQ(WaitForObjectPainting(semaphore, 30000, [] { return true; }), PeerAnswer::answered);
  answer.join();
  EXPECT_EQ(WaitForObjectPainting(semaphore, 30000, [] { return false; }), PeerAnswer::peerGone)
      << "a peer that ended is not waited for";
  EXPECT_EQ(WaitForObjectPainting(0, 30000, {}), PeerAnswer::peerGone) << "no object: no peer";

  // A mutex another thread holds is taken once it is given back.
  const plat::HANDLE32 mutex = plat::CreateMutex(nullptr, false);
  std::atomic<bool> held{false};
  std::thread holder([&] {
    plat::WaitForSingleObject(mutex, plat::INFINITE);
    held = true;
    plat::Sleep(100);
    plat::ReleaseMutex(mutex);
  });
  while (!held) plat::Sleep(1);
  EXPECT_EQ(WaitForObjectPainting(mutex, 30000, [] { return true; }), PeerAnswer::answered);
  holder.join();
  plat::ReleaseMutex(mutex);
  plat::CloseHandle(mutex);
}

// A queue that never empties ends the message-running wait at its bound, and a peer that ended
// ends it at once, just as with an idle queue.
TEST_F(HelperWaits, AQueueThatNeverEmptiesDoesNotKeepTheWaitGoing) {
  struct Case {
    const char* what;
    std::uint32_t boundMs;
    bool peerAlive;
    PeerAnswer expected;
  };
  for (const Case& c : {Case{"bound passes", 100, true, PeerAnswer::timedOut},
                        Case{"peer ended", 30000, false, PeerAnswer::peerGone}}) {
    SCOPED_TRACE(c.what);
    reposts = 0;
    floodOutlived = false;
    floodUntil = plat::GetTickCount64() + 60000;
    ui::PostMessage(window, kReposted, 0, 0);
    const bool alive = c.peerAlive;
    EXPECT_EQ(PumpMessagesUntil([] { return false; }, c.boundMs, [alive] { return alive; }), c.expected);
    EXPECT_FALSE(floodOutlived) << "the wait ended while its queue still had messages";
    ui::MSG msg;
    EXPECT_TRUE(ui::PeekMessage(&msg, window, kReposted, kReposted, ui::PM_REMOVE)) << "the flood was still going";
    if (c.peerAlive) {
      EXPECT_GT(reposts, 0) << "the window's messages ran while it waited";
    }
  }
}

std::int32_t LivePeer(std::uint32_t) { return 4242; }

TEST(PeerCheck, StopsAskingTheDriverOnceTheShutdownLetItGo) {
  DriverExports driver;
  driver.GetDevProcess = LivePeer;
  const PeerAlive alive = PeerAliveFromDriver(&driver, kServerProcessSlot);
  ASSERT_TRUE(alive);
  EXPECT_TRUE(alive());
  driver = DriverExports{};  // what the shutdown does before it unloads the library
  EXPECT_FALSE(alive()) << "no process table to ask: the peer counts as ended";
}

}  // namespace
}  // namespace kx::acq
