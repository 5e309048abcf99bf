// The compressor's turns over a disk buffer and a screen buffer of this test process, the test
// acting as producer and program: it starts at the producer, publishes the counters, passes over
// a pause, restarts after a reset of the counters, survives a producer a whole ring ahead, and
// writes nothing into a buffer that is not the announced one or too small for the sizes, and
// shows nothing of the last lap when it looks while the producer is between the two stores of a
// wrap.
#include "helpers/compressor/screen_feeder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "common/screen_buffer.h"
#include "common/tests/support/process_instance_code.h"
#include "platform/scoped_mutex.h"
#include "platform/sync_objects.h"

namespace kx::cmpr {
namespace {

constexpr std::uint16_t kRingSamples = 10;  // five scans of two channels
constexpr std::uint16_t kRingColumns = 6;
constexpr std::uint32_t kChannels = 2;

std::int16_t W(int value, int flags = 0) { return static_cast<std::int16_t>((value & ~3) | flags); }

class ScreenFeederTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(disk);
    ASSERT_TRUE(screen);
    cb().scanChannels = kChannels;
    cb().screenRingColumns = kRingColumns;
    cb().ringSamples = kRingSamples;
    cb().sampleFlagMask = kScreenCellFlagBits;
    cb().screenBufferHandle = static_cast<std::uint16_t>(screen.handle());
  }
  AcquisitionControlBlock& cb() { return *controlBlockOf(disk.data()); }
  // Stores scans at writeIndex as the producer does, wrapping the ring.
  void produce(const std::vector<std::pair<int, int>>& scans) {
    std::int16_t* ring = ringOf(disk.data());
    for (const auto& [a, b] : scans) {
      ring[cb().writeIndex] = W(a);
      ring[cb().writeIndex + 1] = W(b);
      cb().writeIndex = static_cast<std::uint16_t>(cb().writeIndex + 2);
      if (cb().writeIndex == kRingSamples) cb().writeIndex = 0, ++cb().wrapCount;
    }
  }
  ScreenCell cell(std::uint32_t column, std::uint32_t slot) const {
    ScreenCell c;
    std::memcpy(&c,
                static_cast<const std::uint8_t*>(screen.data()) +
                    ScreenCellOffset(column, slot, kRingColumns, kChannels),
                sizeof c);
    return c;
  }
  static ScreenCell Flat(int value) {
    ScreenCell c;
    c.maximum = c.minimum = W(value);
    return c;
  }

  InstanceCode code = test::ProcessInstanceCode();
  plat::SharedMapping disk =
      plat::SharedMapping::create(objectName(kDiskBufferName, code), DISK_BUFFER_BYTES);
  plat::SharedMapping screen = plat::SharedMapping::create(
      objectName(kScreenBufferName, code), ScreenBufferBytes(kRingColumns, kChannels));
  ScreenFeeder feeder{cb(), ringOf(disk.data()), 0, code};
};

TEST_F(ScreenFeederTest, StartsAtTheProducerAndPublishesTheCounters) {
  produce({{400, 400}, {400, 400}});  // before the hand-over: not shown
  EXPECT_TRUE(feeder.handedOver());
  feeder.step();
  EXPECT_EQ(cb().columnsProduced, 0u);
  cb().triggerSlope = 1;
  cb().triggerSlot = 1;
  cb().displayMode = 100;
  produce({{4, 0}, {8, 200}, {12, 0}, {16, 0}});  // across the ring's end
  EXPECT_TRUE(feeder.step());
  EXPECT_EQ(cb().columnsProduced, 4u);
  EXPECT_EQ(cb().triggerColumn, 2u) << "the rise in the second column";
  EXPECT_EQ(cell(0, 0), Flat(4));
  EXPECT_EQ(cell(1, 1), Flat(200));
  EXPECT_EQ(cell(3, 0), Flat(16));
  EXPECT_FALSE(feeder.step()) << "nothing new";
  cb().screenBufferHandle = 0;
  EXPECT_FALSE(feeder.handedOver());
}

TEST_F(ScreenFeederTest, APausePassesOverItsSamples) {
  feeder.step();
  produce({{4, 4}});
  feeder.step();
  ASSERT_EQ(cb().columnsProduced, 1u);
  cb().controlFlags = ControlFlag::displaySuspended;
  produce({{400, 400}, {400, 400}});
  feeder.step();
  EXPECT_EQ(cb().columnsProduced, 1u);
  cb().controlFlags = 0;
  feeder.step();
  produce({{8, 8}});
  feeder.step();
  EXPECT_EQ(cb().columnsProduced, 2u) << "the count goes on";
  EXPECT_EQ(cell(1, 0), Flat(8));
}

TEST_F(ScreenFeederTest, AResetOfTheCountersRestartsAtColumnZero) {
  feeder.step();
  produce({{4, 4}, {8, 8}, {12, 12}});
  feeder.step();
  ASSERT_EQ(cb().columnsProduced, 3u);
  cb().columnsProduced = 0;  // the program's reset
  cb().triggerColumn = 0;
  produce({{400, 400}});  // before the compressor saw the reset: dropped
  feeder.step();
  EXPECT_EQ(cb().columnsProduced, 0u);
  produce({{20, 24}});
  feeder.step();
  EXPECT_EQ(cb().columnsProduced, 1u);
  EXPECT_EQ(cell(0, 0), Flat(20));
  EXPECT_EQ(cell(0, 1), Flat(24));
}

TEST_F(ScreenFeederTest, AProducerAWholeRingAheadIsFollowed) {
  feeder.step();
  produce({{4, 4}});
  feeder.step();
  ASSERT_EQ(cb().columnsProduced, 1u);
  produce(std::vector<std::pair<int, int>>(7, {400, 400}));  // more than the ring holds
  feeder.step();
  EXPECT_EQ(cb().columnsProduced, 1u) << "overwritten samples are not shown";
  produce({{8, 8}});
  feeder.step();
  EXPECT_EQ(cb().columnsProduced, 2u);
  EXPECT_EQ(cell(1, 0), Flat(8));
}

// The producer stores a scan that ends the ring, then its wrap count, then its index 0, holding
// the ring mutex. The compressor looks between the two stores: the position it reads then lies a
// ring ahead, over samples of the last lap not yet written again. The display shows each stored
// scan once, in its column, and nothing of the last lap.
TEST_F(ScreenFeederTest, AWrapHalfStoredShowsNothingOfTheLastLap) {
  const plat::HANDLE32 ringMutex = plat::CreateMutex(nullptr, false);
  ASSERT_NE(ringMutex, 0u);
  ScreenFeeder guarded{cb(), ringOf(disk.data()), ringMutex, code};
  guarded.step();
  produce({{4, 4}, {8, 8}, {12, 12}, {16, 16}});
  guarded.step();
  ASSERT_EQ(cb().columnsProduced, 4u);

  std::promise<void> halfStored, goOn;
  std::thread producer([&] {
    plat::ScopedMutex lock(ringMutex, 10000);
    std::int16_t* ring = ringOf(disk.data());
    ring[8] = W(20);
    ring[9] = W(24);
    cb().wrapCount = 1;  // the index still says 8
    halfStored.set_value();
    goOn.get_future().wait();
    cb().writeIndex = 0;
  });
  halfStored.get_future().wait();
  guarded.step();  // looks while the producer holds the ring between its two stores
  goOn.set_value();
  producer.join();
  guarded.step();
  EXPECT_EQ(cb().columnsProduced, 5u) << "one scan was stored";
  EXPECT_EQ(cell(4, 0), Flat(20));
  EXPECT_EQ(cell(4, 1), Flat(24));
  EXPECT_EQ(cell(5, 0), ScreenCell{}) << "nothing of the last lap";
  plat::CloseHandle(ringMutex);
}

TEST_F(ScreenFeederTest, WritesNothingIntoABufferThatIsNotTheOneAnnounced) {
  cb().screenBufferHandle = static_cast<std::uint16_t>(screen.handle() + 1);
  feeder.step();
  produce({{4, 4}});
  EXPECT_FALSE(feeder.step());
  EXPECT_EQ(cb().columnsProduced, 0u);
  EXPECT_EQ(cell(0, 0), ScreenCell{});
}

TEST_F(ScreenFeederTest, WritesNothingWhileTheSizesDoNotFitTheBuffer) {
  cb().screenRingColumns = kRingColumns + 1;
  feeder.step();
  produce({{4, 4}});
  feeder.step();
  EXPECT_EQ(cb().columnsProduced, 0u);
  cb().screenRingColumns = kRingColumns;
  feeder.step();
  produce({{8, 8}});
  feeder.step();
  EXPECT_EQ(cb().columnsProduced, 1u);
  EXPECT_EQ(cell(0, 0), Flat(8));
}

}  // namespace
}  // namespace kx::cmpr
