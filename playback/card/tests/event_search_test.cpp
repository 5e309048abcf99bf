// The marks a card recording holds in its samples: marks without a marker channel, stamped and
// unstamped marks with one, stamps cut by the end of the data, stamps of a ring still wrapping read
// in the order its scans were recorded, stamps after the stop time (also where startTime + stamp
// would wrap around in 32 bits), and a search cancelled at open.
#include "playback/card/event_search.h"

#include <gtest/gtest.h>

#include "playback/card/card_header.h"
#include "playback/card/tests/support/card_test_env.h"

namespace kx::pb::card::test {
namespace {

class EventSearch : public CardFileTest {
 protected:
  static void Mark(CardFixture& f, unsigned s, int kind = -1, std::uint32_t stamp = 0) { MarkScan(f, s, kind, stamp); }
  static CardFixture Recording(bool marker, unsigned scans = 40) {
    CardFixture f;
    f.channels = 3;
    if (marker) f.channelNumbers = {1, 2, 0x49};
    f.samples = CardSamples(3, scans);
    if (marker) {
      for (unsigned s = 0; s < scans; ++s) f.samples[3 * s + 2] = 0;
    }
    f.recordingState = 0xC0;
    f.optionWord = 0x1000;
    f.stopTime = f.startTime + 100000;
    return f;
  }
};

TEST_F(EventSearch, MarksFoundAtOpen) {
  struct Case {
    const char* what;
    bool marker;
    std::vector<std::tuple<unsigned, int, std::uint32_t>> marks;  // scan, kind (-1: none), stamp
    std::vector<EventMarkEntry> entries;
  };
  const std::vector<Case> cases = {
      {"without a marker channel", false, {{5, -1, 0}, {9, -1, 0}}, {-5, -9}},
      {"stamped, stamp bytes in the next three scans", true, {{5, 2, 10000}}, {5, 10000}},
      {"the stamped scans are not examined for marks", true, {{5, 2, 0x03030303}, {6, -1, 0}}, {-5}},
      {"without a stamp, and no mark", true, {{7, 1, 0}, {9, 0, 0}, {11, 3, 0}}, {-7}},
      {"after the stop time: the mark stays without stamp", true, {{5, 2, 100001}}, {-5}},
      {"unstamped in scan 0: scan 0 at the start time", false, {{0, -1, 0}, {3, -1, 0}}, {0, 0, -3}},
      // Two bytes read; the high ones from the length stopTime - startTime = 0x186A0.
      {"stamp cut by the end of the data", true, {{38, 2, 0x0201}}, {38, 0x10201}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFixture f = Recording(c.marker);
    for (const auto& [scan, kind, stamp] : c.marks) Mark(f, scan, kind, stamp);
    ASSERT_EQ(Open(f), 0) << LastBox();
    EXPECT_EQ(edition.card().eventSearchMode, kMarksSearched);
    EXPECT_TRUE(state.markImageLoaded);
    EXPECT_EQ(state.markImage, c.entries);
    CloseFileLayer(state);
  }
}

// A ring of 40 scans still wrapping, written up to scan 20: a stamp's bytes are those of the scans
// recorded after its mark. The newest mark's stamp ends at the write position (the scans stored
// from there on are the oldest, their marker bytes no part of it) and takes its high bytes from
// the length 200000 = 0x30D40; a mark in the last stored scans goes on at scan 0.
TEST_F(EventSearch, AStampInAWrappingRingIsReadInTheOrderTheScansWereRecorded) {
  struct Case {
    const char* what;
    unsigned scan;
    std::uint32_t stamp;  // its four bytes in the stored scans from the mark on
    std::vector<std::uint8_t> atScan0;  // the marker bytes of stored scans 0, 1 and 2
    std::vector<EventMarkEntry> entries;
  };
  const std::vector<Case> cases = {
      {"the newest mark, cut by the write position", 18, 0x77770201, {}, {18, 0x30201}},
      {"at the last stored scans, going on at scan 0", 38, 0x9000, {0x01, 0x00}, {38, 0x19000}},
      {"at the last stored scan", 39, 0x10, {0x90, 0x01, 0x00}, {39, 0x19010}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFixture f = Recording(true);
    f.recordingState = 0x80;
    f.writePosition = 20;
    f.stopTime = f.startTime + 200000;
    Mark(f, c.scan, 2, c.stamp);
    for (std::size_t s = 0; s < c.atScan0.size(); ++s) f.samples[3 * s + 2] = static_cast<std::int16_t>(c.atScan0[s] << 8);
    ASSERT_EQ(Open(f), 0) << LastBox();
    EXPECT_EQ(state.markImage, c.entries);
    CloseFileLayer(state);
  }
}

TEST_F(EventSearch, AStampIsComparedWithTheStopTimeWithoutWrappingAround) {
  CardFixture f = Recording(true);
  f.startTime = 4000000000u;
  f.stopTime = 4000000100u;
  Mark(f, 5, 2, 0x7FFFFFF0);  // startTime + stamp passes 2^32: far after the stop time
  Mark(f, 20, 2, 100);
  ASSERT_EQ(Open(f), 0) << LastBox();
  EXPECT_EQ(state.markImage, (std::vector<EventMarkEntry>{-5, 20, 100}));
}

TEST_F(EventSearch, StampsCutByTheEndTakeTheirHighBytesFromTheLength) {
  // d = 0x12345: one byte read (0x40 below d's low byte 0x45), then one below its low byte.
  EXPECT_EQ(CompleteStamp(0x40, 1, 1000, 1000 + 0x12345), 0x12340u);
  EXPECT_EQ(CompleteStamp(0x50, 1, 1000, 1000 + 0x12345), 0x12250u);
  EXPECT_EQ(CompleteStamp(0x2345, 2, 1000, 1000 + 0x12345), 0x12345u);
}

TEST_F(EventSearch, ACancelledSearchEndsTheOpen) {
  CardFixture f = Recording(false, 20000);
  Mark(f, 5);
  int asked = 0;
  edition.watchSearch = [&](ui::HWND) { return std::make_unique<MarkSearchWatch>([&] { return ++asked == 2; }); };
  EXPECT_EQ(Open(f), kOpenSearchFailed);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(state.markImage.empty());
  EXPECT_FALSE(state.fileValid);
  EXPECT_FALSE(state.fileHandle);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

// A ring of 10 scans completed at stored scan 4, its start time moved back by 6 s.
TEST(RebaseFoundMarks, ScansFollowTheCompleteRingsOrderAndStampsTheEarlierStart) {
  struct Case {
    const char* what;
    std::vector<EventMarkEntry> found, rebased;
  };
  const std::vector<Case> cases = {
      {"the older part comes first", {2, 5, -7}, {-3, 8, 11}},
      {"without stamp onto scan 0", {-4, -9}, {0, 0, -5}},
      {"stored scan 0 (the start time) keeps its time", {0, 0}, {6, 6}},
      {"no marks", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<EventMarkEntry> image = c.found;
    RebaseFoundMarks(image, 10, 4, 6);
    EXPECT_EQ(image, c.rebased);
  }
}

}  // namespace
}  // namespace kx::pb::card::test
