// The server stores scans only while it holds the instance's ring mutex (CirchdMutex), and a
// server killed while it holds it leaves the mutex abandoned: the acquisition program's next
// wait gets it with WAIT_ABANDONED and goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testing/server/server_session.h"
#include "platform/process.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace kx::testing {
namespace {

constexpr uint32_t kLong = 30000;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

uint64_t Position(AcquisitionControlBlock& cb) {
  return uint64_t{cb.wrapCount} * cb.ringSamples + cb.writeIndex;
}

TEST(ServerRingMutex, StoresWaitWhileTheAcquisitionProgramHoldsTheMutex) {
  ServerSession session(SessionPort(4));
  // Uncalibrated: the ring holds the instrument's words.
  SessionSetup setup = SessionSetup::family('Z', 9600);
  setup.scanRate = 1000;
  ASSERT_EQ(session.begin(setup), "");
  ASSERT_TRUE(session.acq().start(kLong));
  ASSERT_TRUE(WaitUntil(kLong, [&] { return session.cb().writeIndex >= 100; }));

  ASSERT_EQ(session.acq().lockRing(), plat::WAIT_OBJECT_0);
  const uint64_t held = Position(session.cb());
  const uint64_t emitted = session.scansEmitted();
  // The instrument goes on sending; the server must not store while the mutex is held.
  ASSERT_TRUE(WaitUntil(kLong, [&] { return session.scansEmitted() >= emitted + 300; }));
  EXPECT_EQ(Position(session.cb()), held);
  session.acq().unlockRing();

  ASSERT_TRUE(WaitUntil(kLong, [&] { return Position(session.cb()) >= held + 2 * 400; }));
  EXPECT_TRUE(session.follows(session.samplesSoFar(), 2)) << "nothing lost while waiting";
  EXPECT_EQ(session.cb().gapCount, 0u);
  EXPECT_TRUE(session.end());
}

TEST(ServerRingMutex, KilledWhileHoldingItLeavesItAbandonedToTheNextWaiter) {
  const int port = SessionPort(5);
  const std::string tag = std::to_string(plat::GetCurrentProcessId());
  const std::string hold = ::testing::TempDir() + "kxclc-hold-" + tag;
  const std::string log = ::testing::TempDir() + "kxclc-log-" + tag;
  std::remove(hold.c_str());
  std::remove(log.c_str());
  setenv("KX_CALC_HOLD", hold.c_str(), 1);
  setenv("KX_CALC_LOG", log.c_str(), 1);
  ServerSession session(port);
  SessionSetup setup;
  setup.code = ':';
  setup.calcChannel = true;
  const std::string begun = session.begin(setup);
  unsetenv("KX_CALC_HOLD");
  unsetenv("KX_CALC_LOG");
  ASSERT_EQ(begun, "");
  ASSERT_TRUE(session.acq().start(kLong));
  ASSERT_TRUE(WaitUntil(kLong, [&] { return session.cb().writeIndex >= 20; }));

  // The calculated-channel library, called for each stored scan, now keeps the server inside
  // its store.
  std::ofstream(hold).put('h');
  ASSERT_TRUE(WaitUntil(kLong, [&] { return ReadAll(log).find("hold") != std::string::npos; }));
  EXPECT_EQ(session.acq().lockRing(300), plat::WAIT_TIMEOUT) << "the server holds the mutex";

  const plat::ProcessRef server = session.server();
  ASSERT_TRUE(plat::TerminateProcessChecked(server));
  ASSERT_EQ(plat::WaitForProcess(server, kLong), plat::WAIT_OBJECT_0);
  session.serverEnded();
  std::remove(hold.c_str());

  EXPECT_EQ(session.acq().lockRing(kLong), plat::WAIT_ABANDONED);
  const uint64_t position = Position(session.cb());
  session.acq().unlockRing();
  // Owned and released normally from now on.
  EXPECT_EQ(session.acq().lockRing(kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(Position(session.cb()), position);
  session.acq().unlockRing();
  EXPECT_EQ(session.acq().lockRing(kLong), plat::WAIT_OBJECT_0);
  session.acq().unlockRing();
}

}  // namespace
}  // namespace kx::testing
