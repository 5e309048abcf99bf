// Opening card recordings in the memory-card edition: N, the display channel count, the first data
// byte, the end of the data and the repaired times in all four recording states; channel
// numbering, count ranges, the marker channel, and the files the edition refuses.
#include <gtest/gtest.h>

#include "playback/card/tests/support/card_test_env.h"
#include "playback/file/tests/support/fixture_writer.h"

namespace kx::pb::card::test {
namespace {

constexpr std::uint32_t kStart = 1600000000;

class CardOpen : public CardFileTest {};

TEST_F(CardOpen, RecordingStatesSetTheEndOfTheDataAndRepairTheTimes) {
  struct Case {
    const char* what;
    std::uint8_t state;
    unsigned scansInFile;
    std::optional<std::uint32_t> dataBytes;
    std::uint32_t writePosition, start, stop;
    std::string tail;
    std::uint64_t endOfData;
    std::uint32_t expectStart, expectStop, expectWritePosition;
  };
  // N = 4 with the marker channel last (8 bytes per scan), 1 scan per second.
  const std::vector<Case> cases = {
      {"complete", 0x00, 100, {}, 100, kStart, kStart + 100, "", 1536 + 800, kStart, kStart + 100, 100},
      {"complete, start unknown", 0x00, 100, {}, 100, 0, kStart + 100, "", 1536 + 800, kStart, kStart + 100, 100},
      {"complete, length not final, odd size", 0x00, 100, 0u, 0, kStart, kStart + 100, "x", 1536 + 800, kStart,
       kStart + 100, 0},
      // No stop time yet: it is made the time just after the last scan written so far.
      {"growing", 0x40, 100, 0u, 60, kStart, 0, "", 1536 + 480, kStart, kStart + 60, 60},
      {"growing, write position beyond the file", 0x40, 100, 0u, 1000, kStart, 0, "", 1536 + 800, kStart,
       kStart + 100, 100},
      // Two ring lengths back; the ring ends just after its newest scan, 29.
      {"wrapping, stop holds -2", 0x80, 100, 800u, 30, kStart, 0xFFFFFFFE, "", 1536 + 800, kStart - 200,
       kStart - 200 + 30, 30},
      {"wrapping, odd size", 0x80, 100, 800u, 30, kStart, kStart + 100, "y", 1536 + 800, kStart, kStart + 100, 30},
      {"wrapping, the file holds more than the ring", 0x80, 100, 640u, 30, kStart, kStart + 100, "zzz", 1536 + 640,
       kStart, kStart + 100, 30},
      {"circular, stop unknown", 0xC0, 100, {}, 30, kStart, 0, "", 1536 + 800, kStart, kStart + 100, 30},
      {"circular, write position at S", 0xC0, 100, {}, 100, kStart, kStart + 100, "", 1536 + 800, kStart,
       kStart + 100, 0},
      {"circular, write position beyond S", 0xC0, 100, {}, 130, kStart, kStart + 100, "", 1536 + 800, kStart,
       kStart + 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFixture f;
    f.channelNumbers = {1, 2, 3, 0x49};
    f.recordingState = c.state;
    f.samples = CardSamples(4, c.scansInFile);
    f.dataBytes = c.dataBytes;
    f.writePosition = c.writePosition;
    f.startTime = c.start;
    f.stopTime = c.stop;
    f.tail = c.tail;
    ASSERT_EQ(Open(f), 0) << LastBox();
    EXPECT_EQ(state.N, 4u);
    EXPECT_EQ(edition.card().displayChannels, 3u);
    EXPECT_EQ(state.dataStart, 1536u);
    EXPECT_EQ(state.endOfData, c.endOfData);
    EXPECT_EQ(state.startTime(), c.expectStart);
    EXPECT_EQ(state.field<std::uint32_t>(40), c.expectStop);
    EXPECT_EQ(WritePosition(state), c.expectWritePosition);
    EXPECT_EQ(edition.card().lastRecordingState, c.state);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    CloseFileLayer(state);
  }
}

TEST_F(CardOpen, TheMarkerChannelIsOnlyTheLastChannel) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> numbers;
    unsigned shown;
    std::vector<std::uint8_t> numbered;  // byte 32 of each record after the open
  };
  const std::vector<Case> cases = {
      {"fourth of four", {1, 2, 3, 0x49}, 3, {1, 2, 3, 0x49}},
      {"third of four", {1, 2, 0x49, 4}, 4, {1, 2, 0x49, 4}},
      {"numbered 0 in record 2", {1, 2, 0, 4}, 4, {1, 2, 3, 4}},
      {"numbered 0, bit 6 kept", {0x40, 2, 0x20, 4}, 4, {0x41, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFixture f;
    f.channelNumbers = c.numbers;
    f.samples = CardSamples(4, 10);
    ASSERT_EQ(Open(f), 0) << LastBox();
    EXPECT_EQ(edition.card().displayChannels, c.shown);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(state.record(i).physicalChannel, c.numbered[i]) << i;
    CloseFileLayer(state);
  }
}

TEST_F(CardOpen, CountRangesComeFromTheBlock) {
  CardFixture f;
  f.channels = 5;
  f.channelNumbers = {1, 2, 3, 4, 0x49};
  f.gainBytes = {3, 3, 0, 9};           // gain codes 3 (gain 10) and 9 (gain 8)
  f.channelModes = {0, 0, 0x2000, 0};   // channel 3 is a special input
  f.countRangeBlock[1] = 1;             // word (2 - 1) mod 16 set: channel 2 has its own word 2
  f.countRangeBlock[2] = 30000;
  f.countRangeBlock[36] = 32000;
  f.countRangeBlock[37] = 16000;
  f.countRangeBlock[39] = 4000;
  f.samples = CardSamples(5, 10);
  ASSERT_EQ(Open(f), 0) << LastBox();
  const auto& range = edition.card().countRange;
  EXPECT_EQ(range[0], 16000);  // channel 1, gain 10: gain class 1
  EXPECT_EQ(range[1], 30000);  // channel 2: its own word
  EXPECT_EQ(range[2], 0x8000);  // special input
  EXPECT_EQ(range[3], 4000);   // gain 8: class 3
  EXPECT_EQ(range[4], 0x8000);  // marker channel
  EXPECT_EQ(range[5], 0x8000);  // after the last channel
}

// A block that holds no count for a channel's gain class (a word of 0, as a block that fills only
// the gain-1 word leaves it for a gain-10 channel) leaves the channel unscaled: its values, shown
// or copied, are not multiplied by 0.
TEST_F(CardOpen, AGainClassWithoutACountLeavesTheChannelUnscaled) {
  CardFixture f;
  f.channels = 2;
  f.channelNumbers = {1, 2};
  f.gainBytes = {3, 0};  // channel 1 at gain 10: gain class 1, whose word 37 is 0
  f.samples = CardSamples(2, 10);
  ASSERT_EQ(Open(f), 0) << LastBox();
  EXPECT_EQ(edition.card().countRange[0], 0x8000);
  EXPECT_EQ(edition.FullScaleFactor(state, 0), 1.0);
  EXPECT_EQ(edition.CopyWord(state, 0, 4000), 4000);
  EXPECT_EQ(edition.CopyRecord(state, 0).calSlope, state.record(0).calSlope);
}

TEST_F(CardOpen, RefusedFiles) {
  struct Case {
    const char* what;
    CardFixture fixture;
    int result;
    std::string box;
    std::size_t keptBytes = 0;  // nonzero: the file is cut after so many bytes
  };
  CardFixture base;
  base.samples = CardSamples(4, 10);
  auto with = [&](auto change) {
    CardFixture f = base;
    change(f);
    return f;
  };
  const std::vector<Case> cases = {
      {"packed", with([](CardFixture& f) { f.fileFlags = 0x4000; }), 13, "Unpack file before reviewing."},
      {"growing without scans", with([](CardFixture& f) { f.recordingState = 0x40; f.dataBytes = 0; }), kOpenNoData,
       "File has a header but no data."},
      {"no data but trailer marks", with([](CardFixture& f) { f.dataBytes = 0; f.entries = {-3}; }), kOpenNoData,
       "File has a header but no data."},
      {"no channels", with([](CardFixture& f) { f.channels = 0; }), 13,
       "Illegal header value 0 bytes from start of file."},
      {"interval 0", with([](CardFixture& f) { f.interval = 0; }), 13,
       "Illegal header value 28 bytes from start of file."},
      {"zero slope without the marker channel", with([](CardFixture& f) { f.slopes = {0.0}; }), 13,
       "Illegal header value 118 bytes from start of file."},
      {"data beyond the file", with([](CardFixture& f) { f.dataBytes = 1000; }), 13,
       "Illegal header value 8 bytes from start of file."},
      {"channel table offset 100", with([](CardFixture& f) { f.tableOffset = 100; }), kOpenCardFile,
       "Open Stand-alone files with KPV for SD."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.keptBytes != 0) {
      pb::test::WriteBytes("REC.KVD", CardFixtureBytes(c.fixture).substr(0, c.keptBytes));
      EXPECT_EQ(OpenFileLayer(state, "REC.KVD"), c.result);
    } else {
      EXPECT_EQ(Open(c.fixture), c.result);
    }
    EXPECT_EQ(LastBox(), c.box);
    EXPECT_FALSE(state.fileValid);
    EXPECT_FALSE(state.fileHandle);
    CloseFileLayer(state);
  }
}

// A card recording cut inside its header fails the card and current-header tests and the
// older layout's range test: it is an unknown layout, for the conversion offer (whose refusal
// names it as a card recording), never read as an older-layout file.
TEST_F(CardOpen, ACardHeaderCutShortGoesToTheConversionOffer) {
  CardFixture base;
  base.samples = CardSamples(4, 10);
  for (const std::size_t kept : {std::size_t{1200}, std::size_t{1000}}) {
    SCOPED_TRACE(kept);
    pb::test::WriteBytes("REC.KVD", CardFixtureBytes(base).substr(0, kept));
    EXPECT_EQ(OpenFileLayer(state, "REC.KVD"), kOpenUnknownLayout);
    EXPECT_TRUE(HasCardHeaderMarks(state));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{}) << "the offer comes before any message";
    EXPECT_FALSE(state.fileValid);
    EXPECT_FALSE(state.fileHandle);
    CloseFileLayer(state);
  }
}

TEST_F(CardOpen, ZeroSlopesAreAcceptedBesideTheMarkerChannel) {
  CardFixture f;
  f.channelNumbers = {1, 2, 3, 0x49};
  f.slopes = {0.0, 0.0, 0.0, 0.0};
  f.samples = CardSamples(4, 10);
  EXPECT_EQ(Open(f), 0) << LastBox();
}

TEST_F(CardOpen, MarksOfASavedRecordingComeFromItsTrailer) {
  CardFixture f;
  f.channelNumbers = {1, 2, 3, 0x49};
  f.samples = CardSamples(4, 10);
  f.samples[4 * 5] |= 3;  // a mark in scan 5 that the search would find
  f.entries = {-7};
  ASSERT_EQ(Open(f), 0) << LastBox();
  EXPECT_EQ(edition.card().eventSearchMode, kMarksInSamplesSaved);
  EXPECT_FALSE(state.markImageLoaded);
  EXPECT_TRUE(state.hasTrailerMarks);
}

// A stored compression is kept up to the whole file on one column (scans + 1, where the display
// stops too); a larger one would make every column read up to 2^31 scans.
TEST_F(CardOpen, AStoredCompressionIsBoundedByTheFile) {
  const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {{4, 4}, {11, 11}, {12, 11}, {0x7FFFFFFF, 11}};
  for (const auto& [stored, kept] : cases) {
    SCOPED_TRACE(stored);
    CardFixture f;
    f.samples = CardSamples(4, 10);
    std::string bytes = CardFixtureBytes(f);
    for (int i = 0; i < 4; ++i) bytes[44 + i] = static_cast<char>(static_cast<std::uint32_t>(stored) >> (8 * i));
    pb::test::WriteBytes("REC.KVD", bytes);
    ASSERT_EQ(OpenFileLayer(state, "REC.KVD"), 0) << LastBox();
    EXPECT_EQ(state.view.compression, kept);
    CloseFileLayer(state);
  }
}

TEST_F(CardOpen, OrdinaryDataFilesOpenAsInThePlaybackProgram) {
  pb::test::Fixture f;
  f.records = 30;
  f.channels = 3;
  f.samples = pb::test::RampSamples(3, 50);
  pb::test::WriteFixture("DATA.KVR", f);
  ASSERT_EQ(OpenFileLayer(state, "DATA.KVR"), 0) << LastBox();
  EXPECT_EQ(state.R, 30u);
  EXPECT_EQ(state.dataStart, 112u + 36 * 30);
  EXPECT_EQ(state.endOfData, state.dataStart + 300);
  EXPECT_EQ(edition.displayChannels(state), 3u);
  CloseFileLayer(state);

  f.fileFlags = 0x4000;
  f.packed = true;
  f.channelRecords = {{.packedDivisor = 1}, {.packedDivisor = 2}, {.packedDivisor = 2}};
  f.packedWords = {{4, 8, 12, 16}, {4, 8}, {4, 8}};
  f.packedScans = 4;
  pb::test::WriteFixture("PACKED.KVR", f);
  EXPECT_EQ(OpenFileLayer(state, "PACKED.KVR"), 13);
  EXPECT_EQ(LastBox(), "Unpack file before reviewing.");
}

}  // namespace
}  // namespace kx::pb::card::test
