// Cursor arithmetic of the ring reader and the bounds of copies out of the published header.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <numeric>

#include "driver/core/driver_process.h"
#include "driver/core/published_header.h"
#include "driver/core/reader_cursor.h"

namespace kx::drv {
namespace {

constexpr uint32_t Word(uint32_t wrap, uint32_t index) { return (wrap << 16) | index; }

TEST(ReaderCursor, AvailableSamplesAndLapDetection) {
  struct Case {
    ReaderCursor cursor;
    uint32_t position;
    uint32_t expected;
  } cases[] = {
      {{10, 3}, Word(3, 10), 0},
      {{10, 3}, Word(3, 25), 15},
      {{60, 3}, Word(4, 5), 9},                    // producer wrapped once: 64 - 60 + 5
      {{60, 3}, Word(4, 60), kLapped},             // a whole ring ahead
      {{60, 3}, Word(4, 61), kLapped},
      {{10, 3}, Word(3, 9), kLapped},              // producer behind the reader: inconsistent
      {{10, 3}, Word(5, 1), kLapped},              // two wraps ahead
      {{10, 0xFFFF}, Word(0x10000, 2), 56},        // the 16-bit wrap counter rolls over
      {{0, 0}, 0xFFFFFFFF, kLapped},               // no ring
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AvailableSamples(c.cursor, c.position, 64), c.expected)
        << c.cursor.wrap << ":" << c.cursor.index << " at " << std::hex << c.position;
  }
}

TEST(ReaderCursor, AdvanceWrapsAtTheRingSize) {
  ReaderCursor cursor{60, 7};
  AdvanceCursor(cursor, 3, 64);
  EXPECT_EQ(cursor.index, 63);
  EXPECT_EQ(cursor.wrap, 7);
  AdvanceCursor(cursor, 1, 64);
  EXPECT_EQ(cursor.index, 0);
  EXPECT_EQ(cursor.wrap, 8);
  AdvanceCursor(cursor, 70 - 64, 64);
  EXPECT_EQ(cursor.index, 6);
}

class HeaderFixture : public ::testing::Test {
 protected:
  void SetUp() override { InitialiseBlock(*block, "107"); }

  // Publishes an image whose byte i is i & 0xFF (what set_acq_header stores, without the
  // broadcast).
  void Publish(uint32_t length) {
    if (!block->headerPublished) {
      block->headerPublished = 1;
      block->publishedLength = length;
    }
    uint32_t stored = std::min(length, kPublishedHeaderCapacity);
    for (uint32_t i = 0; i < stored; ++i) block->PublishedHeader[i] = static_cast<uint8_t>(i);
    block->lastPublishedLength = stored;
    block->changedBits = 0xFFFF;
  }

  std::unique_ptr<SharedDriverBlock> block = std::make_unique<SharedDriverBlock>();
};

TEST_F(HeaderFixture, CopyLengthIsBoundedByFirstLengthLatestPublicationAndImage) {
  struct Case {
    uint32_t first, latest;
    int32_t position;
    uint32_t length, expected;
  } cases[] = {
      {1200, 2400, 0, 5000, 1200},       // the first length stays
      {1200, 2400, 2000, 1200, 400},     // never beyond the latest publication
      {2400, 600, 0, 2400, 600},         // a shorter later publication: its stale tail is hidden
      {9516, 9516, 9500, 100, 16},
      {20000, 20000, 9000, 2000, 552},   // never outside the 9552-byte image
      {1200, 1200, -4, 100, 0},          // negative position
      {1200, 1200, 1200, 10, 0},
  };
  for (const auto& c : cases) {
    block->headerPublished = 0;
    Publish(c.first);
    Publish(c.latest);
    EXPECT_EQ(HeaderCopyLength(*block, c.position, c.length), c.expected)
        << c.first << "/" << c.latest << " at " << c.position;
  }
}

TEST_F(HeaderFixture, ChangeBitsAreReturnedThenClearedPerReader) {
  std::array<uint8_t, 106> copy{};
  EXPECT_EQ(CopyPublishedHeader(*block, 4, copy.data(), 106, 1), 0);   // nothing published
  Publish(1156);
  EXPECT_EQ(CopyPublishedHeader(*block, 4, copy.data(), 106, 1), 0xFFFF);
  EXPECT_EQ(CopyPublishedHeader(*block, 4, copy.data(), 106, 1), 0xFFFE);
  EXPECT_EQ(copy[0], 4);
  EXPECT_EQ(copy[105], 109);
  block->headerPublished = 0;
  copy.fill(0xEE);
  EXPECT_EQ(CopyPublishedHeader(*block, 0, copy.data(), 106, 0), 0);
  EXPECT_EQ(copy[0], 0xEE);
}

TEST_F(HeaderFixture, Copy32LeavesRoomForTheCallersExtraField) {
  Publish(1156);
  std::array<uint8_t, 30> copy{};
  CopyPublishedHeader32(*block, 116, 104, copy.data(), 30, 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(copy[i], 104 + i) << i;
  EXPECT_EQ(copy[12], 116);   // the extra field keeps image bytes 116-117
  EXPECT_EQ(copy[13], 117);
  for (int i = 14; i < 30; ++i) EXPECT_EQ(copy[i], 116 + (i - 14)) << i;

  // Beyond the extra field the caller's offsets are two more than the image's.
  CopyPublishedHeader32(*block, 116, 200, copy.data(), 4, 0);
  EXPECT_EQ(copy[0], 198);
  // Inside the extra field: the copy starts at the gap, shifted up.
  copy.fill(0);
  CopyPublishedHeader32(*block, 116, 117, copy.data(), 5, 0);
  EXPECT_EQ(copy[1], 116);
  EXPECT_EQ(copy[4], 119);
  // Before the field and not reaching it: a plain copy.
  CopyPublishedHeader32(*block, 110, 10, copy.data(), 8, 0);
  EXPECT_EQ(copy[0], 10);
  EXPECT_EQ(copy[7], 17);
}

}  // namespace
}  // namespace kx::drv
