// Following a card recording the instrument still writes: a growing recording re-read after 64
// appended scans, the change into wrapping (0x80) and into complete circular order (0xC0) seen
// once each by the alarm handler, and the end of a wrapping recording whose length is not final.
#include "playback/card/card_refresh.h"

#include <gtest/gtest.h>

#include "playback/card/tests/support/card_test_env.h"
#include "playback/file/growing_file.h"
#include "playback/file/sample_reader.h"

namespace kx::pb::card::test {
namespace {

class CardRefresh : public CardFileTest {
 protected:
  // A ring of ten scans still wrapping, written up to scan 4, with marks without stamps on the
  // scans `marked` (the event-marker channel last of three).
  static CardFixture MarkedRing(std::initializer_list<unsigned> marked) {
    CardFixture f = MarkerChannelRecording(10);
    f.recordingState = 0x80;
    f.dataBytes = 10 * 6;
    f.writePosition = 4;
    f.stopTime = f.startTime + 100;
    for (unsigned s : marked) MarkScan(f, s, 1);
    return f;
  }
  // Every listed mark lies on a scan whose samples carry a mark, in the order the file reads.
  void ExpectListedMarksOnMarkedScans(SampleBlockBuffer& buffer) {
    for (EventMarkEntry e : state.markImage) {
      EXPECT_EQ(SampleWordAt(state, buffer, 3 * std::abs(e)) & 3, 3) << "scan " << std::abs(e) << " carries no mark";
    }
  }
};

TEST_F(CardRefresh, AGrowingRecordingFollowedUntilItIsCircular) {
  CardFixture f;
  f.recordingState = 0x40;
  f.samples = CardSamples(4, 100);
  f.dataBytes = 0;
  f.writePosition = 100;
  ASSERT_EQ(Open(f), 0) << LastBox();
  int grew = 0;
  state.onDataGrew = [&] { ++grew; };
  SampleBlockBuffer buffer;
  EXPECT_EQ(SampleWordAt(state, buffer, 4 * 99), CardSample(4, 99, 0));

  // 64 scans appended.
  f.samples = CardSamples(4, 164);
  f.writePosition = 164;
  WriteCardFixture("REC.KVD", f);
  EXPECT_EQ(OnAlarmMessage(state, edition.card(), buffer), AlarmResponse::redrawTimeField);
  EXPECT_EQ(state.endOfData, 1536u + 164 * 8);
  EXPECT_EQ(grew, 1);
  EXPECT_EQ(RefreshGrowingFile(state), kRefreshNothingNew);

  // The ring is full and the instrument writes over the oldest scans.
  f.recordingState = 0x80;
  f.dataBytes = 164 * 8;
  f.writePosition = 20;
  WriteCardFixture("REC.KVD", f);
  buffer.blockStart[0] = 1536;
  EXPECT_EQ(OnAlarmMessage(state, edition.card(), buffer), AlarmResponse::reloadBlock);
  EXPECT_EQ(buffer.blockStart[0], kBlockEmpty);
  EXPECT_EQ(edition.card().lastRecordingState, 0x80);
  buffer.blockStart[0] = 1536;
  EXPECT_EQ(OnAlarmMessage(state, edition.card(), buffer), AlarmResponse::redrawTimeField);
  EXPECT_EQ(buffer.blockStart[0], 1536);

  // Stopped: complete in circular order.
  f.recordingState = 0xC0;
  WriteCardFixture("REC.KVD", f);
  EXPECT_EQ(OnAlarmMessage(state, edition.card(), buffer), AlarmResponse::relayout);
  EXPECT_EQ(buffer.blockStart[0], kBlockEmpty);
  EXPECT_EQ(SampleWordAt(state, buffer, 0), CardSample(4, 20, 0));
  EXPECT_EQ(OnAlarmMessage(state, edition.card(), buffer), AlarmResponse::redrawTimeField);
  EXPECT_EQ(RefreshGrowingFile(state), kRefreshFinished);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

TEST_F(CardRefresh, EndOfTheDataByState) {
  struct Case {
    const char* what;
    std::uint8_t state;
    std::uint32_t dataBytes, writePosition;
    std::uint64_t endOfData;
    std::size_t partWords = 0;  // words of scan 100 the file holds (its other channels not yet written)
  };
  // The file holds 100 scans of 8 bytes.
  const std::vector<Case> cases = {
      {"wrapping, length not final", 0x80, 0, 10, 1536 + 800},
      {"wrapping, length not final, ending inside a scan", 0x80, 0, 10, 1536 + 800, 3},
      {"circular, length not final", 0xC0, 0, 10, 1536 + 800},
      {"wrapping", 0x80, 640, 10, 1536 + 640},
      {"wrapping, length beyond the file", 0x80, 8000, 10, 1536 + 800},
      {"wrapping, length beyond a file ending inside a scan", 0x80, 8000, 10, 1536 + 800, 3},
      {"growing", 0x40, 0, 70, 1536 + 560},
      {"growing, write position beyond the file", 0x40, 0, 7000, 1536 + 800},
      {"growing, write position beyond a file ending inside a scan", 0x40, 0, 7000, 1536 + 800, 1},
      {"complete, length not final", 0x00, 0, 0, 1536 + 800},
      {"complete, length not final, ending inside a scan", 0x00, 0, 0, 1536 + 800, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFixture f;
    f.recordingState = 0x40;
    f.samples = CardSamples(4, 100);
    f.dataBytes = 0;
    f.writePosition = 50;
    ASSERT_EQ(Open(f), 0) << LastBox();
    f.recordingState = c.state;
    f.dataBytes = c.dataBytes;
    f.writePosition = c.writePosition;
    const std::vector<std::int16_t> next = CardSamples(4, 101);
    f.samples.insert(f.samples.end(), next.begin() + 400, next.begin() + 400 + c.partWords);
    WriteCardFixture("REC.KVD", f);
    RefreshGrowingFile(state);
    EXPECT_EQ(state.endOfData, c.endOfData);
    EXPECT_EQ(state.trailerStart, c.endOfData);
    CloseFileLayer(state);
  }
}

// The marks a growing recording holds in its samples: scans added later are searched too, a stamp
// cut by the old end is read again whole, and the marks keep their dates once the file is complete.
TEST_F(CardRefresh, MarksOfAddedScansAreFoundAndKeptWhenTheRecordingCompletes) {
  CardFixture f = MarkerChannelRecording(40);
  f.stopTime = f.startTime + 100000;
  f.recordingState = 0x40;
  f.dataBytes = 0;
  f.writePosition = 20;
  MarkScan(f, 5, 2, 10000);
  MarkScan(f, 18, 2, 0x203);  // two of its stamp bytes lie after scan 19
  MarkScan(f, 30, 1);
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(edition.card().eventSearchMode, kMarksSearched);
  // The high bytes of the cut stamp come from the length 100000 = 0x186A0.
  EXPECT_EQ(state.markImage, (std::vector<EventMarkEntry>{5, 10000, 18, 0x10203}));

  f.writePosition = 40;
  WriteCardFixture("REC.KVD", f);
  EXPECT_EQ(RefreshGrowingFile(state), kRefreshGrew);
  EXPECT_EQ(state.markImage, (std::vector<EventMarkEntry>{5, 10000, 18, 0x203, -30}));
  EXPECT_EQ(RefreshGrowingFile(state), kRefreshNothingNew);
  EXPECT_EQ(state.markImage.size(), 5u);

  f.recordingState = 0x00;
  f.dataBytes = 40 * 6;
  WriteCardFixture("REC.KVD", f);
  EXPECT_EQ(RefreshGrowingFile(state), kRefreshFinished);
  EXPECT_TRUE(state.hasTrailerMarks);
  EXPECT_EQ(state.markImage.size(), 5u);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

// Marks found in a ring still wrapping are in its stored order; once the instrument completes the
// ring (0xC0) it reads from the oldest scan on, and every listed mark stays on a scan whose
// samples carry it.
TEST_F(CardRefresh, MarksOfAWrappingRingFollowItsOrderOnceItIsComplete) {
  CardFixture f = MarkedRing({2, 7});
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(state.markImage, (std::vector<EventMarkEntry>{-2, -7}));

  f.recordingState = 0xC0;
  WriteCardFixture("REC.KVD", f);
  SampleBlockBuffer buffer;
  EXPECT_EQ(OnAlarmMessage(state, edition.card(), buffer), AlarmResponse::relayout);
  // Stored scan 7 is now scan 3, stored scan 2 scan 8.
  EXPECT_EQ(state.markImage, (std::vector<EventMarkEntry>{-3, -8}));
  ExpectListedMarksOnMarkedScans(buffer);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

// The instrument writes on round its ring over the oldest scans: the marks listed are those the
// samples carry now, not those of the scans written over.
TEST_F(CardRefresh, MarksOfAWrappingRingFollowTheScansWrittenOver) {
  CardFixture f = MarkedRing({2, 5, 8});
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(state.markImage, (std::vector<EventMarkEntry>{-2, -5, -8}));

  // Scans 4 to 6 written again: scan 5 now without a mark, scan 4 with one.
  const CardFixture fresh = MarkerChannelRecording(10);
  for (unsigned s : {4u, 5u, 6u}) {
    for (unsigned c = 0; c < 3; ++c) f.samples[3 * s + c] = fresh.samples[3 * s + c];
  }
  MarkScan(f, 4, 1);
  f.writePosition = 7;
  WriteCardFixture("REC.KVD", f);
  SampleBlockBuffer buffer;
  EXPECT_EQ(OnAlarmMessage(state, edition.card(), buffer), AlarmResponse::redrawTimeField);
  EXPECT_EQ(state.markImage, (std::vector<EventMarkEntry>{-2, -4, -8}));
  ExpectListedMarksOnMarkedScans(buffer);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

}  // namespace
}  // namespace kx::pb::card::test
