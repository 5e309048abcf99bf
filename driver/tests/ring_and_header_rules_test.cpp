// Cursor arithmetic of the ring reader and the bounds of copies out of the published header.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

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
    std::vector<uint8_t> image(length);
    for (uint32_t i = 0; i < length; ++i) image[i] = static_cast<uint8_t>(i);
    StorePublishedHeader(*block, image.data(), length);
  }
  // What a withdrawal leaves for the readers.
  void Withdraw() { std::atomic_ref<int32_t>(block->headerPublished).store(0); }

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
    Withdraw();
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
  Withdraw();
  copy.fill(0xEE);
  EXPECT_EQ(CopyPublishedHeader(*block, 0, copy.data(), 106, 0), 0);
  EXPECT_EQ(copy[0], 0xEE);
}

// A reader in another process looks at the header at any moment, the playback program's view as
// soon as it is published: a reader that looks while a publication is under way must find either
// nothing published or the whole new image, never nothing or an earlier image under the name.
// The image to publish lies on a page the publisher cannot read at first: its first read of the
// image stops there, and a reader looks at that moment.
struct MidPublication {
  SharedDriverBlock* block = nullptr;
  uint8_t* image = nullptr;
  size_t imageBytes = 0;
  uint8_t value = 0;
  bool looked = false;
  bool published = false;
  uint32_t wrongBytes = 0;
};
MidPublication gMid;

void LookMidPublication(int, siginfo_t*, void*) {
  ::mprotect(gMid.image, gMid.imageBytes, PROT_READ | PROT_WRITE);
  gMid.looked = true;
  gMid.published = IsHeaderPublished(*gMid.block);
  if (!gMid.published) return;
  static uint8_t copy[kPublishedHeaderCapacity];
  std::memset(copy, 0, sizeof copy);
  CopyPublishedHeader(*gMid.block, 0, copy, static_cast<uint32_t>(sizeof copy), 0);
  for (uint32_t i = 0; i < 9516; ++i) gMid.wrongBytes += copy[i] != gMid.value;
}

TEST_F(HeaderFixture, AReaderLookingWhileAPublicationIsUnderWayFindsNothingOrTheWholeImage) {
  constexpr uint32_t kLength = 9516;
  const size_t bytes = (kLength + 4095) / 4096 * 4096;
  void* page = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  struct sigaction look = {}, before = {};
  look.sa_sigaction = LookMidPublication;
  look.sa_flags = SA_SIGINFO;
  ASSERT_EQ(::sigaction(SIGSEGV, &look, &before), 0);
  struct Case {
    const char* what;
    bool earlierImage;  // an earlier publication was withdrawn and its image is still in the block
  } cases[] = {{"a new instance", false}, {"after a withdrawal", true}};
  for (const auto& c : cases) {
    InitialiseBlock(*block, "107");
    if (c.earlierImage) {
      Publish(kLength);
      Withdraw();
    }
    gMid = MidPublication{block.get(), static_cast<uint8_t*>(page), bytes, 0xC5};
    std::memset(page, gMid.value, bytes);
    ASSERT_EQ(::mprotect(page, bytes, PROT_NONE), 0);
    StorePublishedHeader(*block, page, kLength);
    EXPECT_TRUE(gMid.looked) << c.what;
    EXPECT_EQ(gMid.wrongBytes, 0u) << c.what << ": the reader found the header published without its image";
    EXPECT_TRUE(IsHeaderPublished(*block)) << c.what;
  }
  ::sigaction(SIGSEGV, &before, nullptr);
  ::munmap(page, bytes);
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
