// The Stop command's wait: it ends when the server takes the stop request, when the file has no
// room left, or at once while a device restart is under way; the triggered '7' family records the
// first index after the arm under the circular-header lock.
#include "acquisition/dialogs/stop_wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace kx::acq {
namespace {

class StopWait : public ::testing::Test {
 protected:
  void SetUp() override {
    cb = std::make_unique<AcquisitionControlBlock>();
    std::memset(cb.get(), 0, sizeof *cb);
    cb->controlFlags = ControlFlag::ARM;
    cb->fileBytesLeft = 1000;
    cb->firstIndexAfterArm = -1;
    cb->writeIndex = 321;
    cb->wrapCount = 7;
    // The server takes the request at its third look.
    setup.sleep = [this](unsigned ms) {
      EXPECT_EQ(ms, 20u);
      if (++sleeps == 3) cb->controlFlags = 0;
    };
  }
  std::unique_ptr<AcquisitionControlBlock> cb;
  HeaderWaitSetup setup;
  int sleeps = 0;
};

TEST_F(StopWait, EndsWhenTheServerTakesTheRequest) {
  EXPECT_EQ(WaitForHeaderUpdate(*cb, 1000, setup), 3u);
  EXPECT_EQ(cb->firstIndexAfterArm, -1) << "only the triggered '7' family records the index";
}

TEST_F(StopWait, EndsWithoutRoomOrDuringARestart) {
  EXPECT_EQ(WaitForHeaderUpdate(*cb, 0, setup), 0u);
  setup.sleep = [this](unsigned) { cb->fileBytesLeft = 0; };
  EXPECT_EQ(WaitForHeaderUpdate(*cb, 1000, setup), 1u) << "the file filled up meanwhile";
  setup.restartThreadHeld = [] { return true; };
  EXPECT_EQ(WaitForHeaderUpdate(*cb, 1000, setup), 0u);
}

TEST_F(StopWait, TriggeredSevenFamilyRecordsTheFirstIndexUnderTheLock) {
  setup.instanceCode = *InstanceCode::fromText("712");
  setup.triggeredDisplay = true;
  int locks = 0, unlocks = 0;
  setup.lockCircularHeader = [&] { ++locks; };
  setup.unlockCircularHeader = [&] { ++unlocks; };
  WaitForHeaderUpdate(*cb, 1000, setup);
  EXPECT_EQ(cb->firstIndexAfterArm, 321);
  EXPECT_EQ(cb->firstIndexWrap, 7u);
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(unlocks, 1);
  cb->controlFlags = ControlFlag::ARM | ControlFlag::RECORDING;
  cb->firstIndexAfterArm = -1;
  sleeps = 0;
  WaitForHeaderUpdate(*cb, 1000, setup);
  EXPECT_EQ(cb->firstIndexAfterArm, -1) << "still recording: no stop request yet";
}

}  // namespace
}  // namespace kx::acq
