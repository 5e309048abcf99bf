// ReadFileHeader over a table of headers, each accepted or refused with message 7 at the offset
// of the field that is wrong, and the end of data, trailer marks and view state it works out.
#include "playback/file/header_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

// One row of the table below. Either hook may be null: fixture changes the Fixture before it is
// turned into bytes, while patch overwrites bytes afterwards, so a patch can make a header field
// contradict the rest of the file, such as a length greater than what was written.
struct HeaderCase {
  const char* name;
  std::function<void(Fixture&)> fixture;
  std::function<void(std::string&)> patch;  // byte changes after writing
  int offset;                                // -1: accepted
};

class HeaderTable : public PlaybackFileTest, public ::testing::WithParamInterface<HeaderCase> {};

// The file the rows start from has 1980 bytes: 1156 of header, 800 of samples (100 scans of 4
// channels at 2 bytes), 16 of event entries (four 32-bit values) and 8 of annotations (four
// letters, each with its NUL). The lengths in the table that overrun the file are worked out from
// these sizes, so a change here moves their limits.
Fixture Base() {
  Fixture f;
  f.channels = 4;
  f.samples = RampSamples(4, 100);
  f.entries = {10, 1, 20, 2};
  f.annotations = {"a", "b", "c", "d"};
  return f;
}

TEST_P(HeaderTable, IsAcceptedOrRefusedAtItsOffset) {
  const HeaderCase& c = GetParam();
  Fixture f = Base();
  // Has to run before FixtureBytes to have an effect. A null hook leaves an empty std::function,
  // which throws when called, hence the check on both hooks.
  if (c.fixture) c.fixture(f);
  std::string bytes = FixtureBytes(f);
  if (c.patch) c.patch(bytes);
  WriteBytes("H.KVR", bytes);
  OpenFileState state;
  // The record count and header size come from the fixture, not from the patched bytes, so the row
  // that patches offset 6 still passes the size the header was written with.
  PrepareHeaderRead(state, "H.KVR", f.records, f.headerSize.value_or(112 + 36 * f.records));
  const int result = ReadFileHeader(state);
  if (c.offset < 0) {
    EXPECT_EQ(result, 0) << LastBox();
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
  } else {
    EXPECT_EQ(result, 13);
    // An ASSERT, because back() below is undefined on an empty list.
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(LastBox(), "Illegal header value " + std::to_string(c.offset) + " bytes from start of file.");
    EXPECT_EQ(host.boxes().back().request.caption, "KIVREL Playback");
    EXPECT_FALSE(state.fileValid);
    EXPECT_FALSE(state.fileHandle) << "the file is closed";
  }
}

// The lambda copies offset and value, since the table keeps it after this call has returned. T
// sets the width written: At<std::uint16_t>(16, 9) changes bytes 16 and 17 only.
template <class T>
std::function<void(std::string&)> At(std::size_t offset, T value) {
  return [=](std::string& b) { PutLe<T>(b, offset, value); };
}

// Many rows sit just inside or outside a limit. Offsets within a record are table start + index *
// record size + field: the fourth slope lies at 110 + 3 * 36 + 8 = 226. The data length 826 is two
// more than the 824 bytes after the header, and the mark length 28 four more than the 24 after the
// samples. The slot multiplier is the low two bits of byte 25: 0x04 gives 0 and is refused, 0x0A
// gives 2 and passes. Waveforms multiply: 2 * 2 * 8 = 32 passes, 2 * 2 * 9 = 36 is blamed on the
// strips at 26.
const HeaderCase kCases[] = {
    {"TableOffset99", nullptr, At<std::uint8_t>(4, 99), 4},
    {"TableOffset100", [](Fixture& f) { f.tableOffset = 100; }, nullptr, -1},
    {"TableOffset110", nullptr, nullptr, -1},
    {"TableOffset111", nullptr, At<std::uint8_t>(4, 111), 4},
    {"RecordSize29", nullptr, At<std::uint8_t>(5, 29), 5},
    {"RecordSize30", [](Fixture& f) { f.recordSize = 30; }, nullptr, -1},
    {"RecordSize37", nullptr, At<std::uint8_t>(5, 37), 5},
    {"HeaderSizeBelowTheRecords", nullptr, At<std::uint16_t>(6, 110 + 4 * 36 - 1), 6},
    {"NoChannels", [](Fixture& f) { f.channels = 0; f.samples.clear(); }, nullptr, 0},
    {"ZeroSlopeInTheFourthRecord", [](Fixture& f) { f.channelRecords = {{}, {}, {}, {0.0, 4}}; }, nullptr, 226},
    {"ZeroSlopeIn30ByteRecords", [](Fixture& f) { f.recordSize = 30; f.channelRecords = {{}, {0.0, 2}}; }, nullptr, 110 + 30 + 8},
    {"PackedDivisorZero",
     [](Fixture& f) {
       f.packed = true;
       // The second record holds the divisor 0, at its byte 31, which gives 110 + 36 + 31 = 177.
       // Eight scans need eight words from a channel of divisor 1; no count follows from a divisor
       // of 0, so that channel is simply given one word.
       f.channelRecords = {{1.0, 1, 1}, {1.0, 2, 0}, {1.0, 3, 1}, {1.0, 4, 1}};
       f.packedScans = 8;
       f.packedWords = {std::vector<std::int16_t>(8, 4), {4}, std::vector<std::int16_t>(8, 4), std::vector<std::int16_t>(8, 4)};
     },
     nullptr, 110 + 36 + 31},
    {"DataBytesBeyondTheFile", nullptr, At<std::uint32_t>(8, 100 * 8 + 16 + 8 + 2), 8},
    {"DataBytesBeyondThe4GBFile", nullptr, At<std::uint32_t>(8, 0xFFFFFFFEu), 8},
    {"MarkBytesBeyondTheFile", nullptr, At<std::uint32_t>(12, 16 + 8 + 4), 12},
    {"AnnotationBytesBeyondTheFile", nullptr, At<std::uint16_t>(16, 9), 16},
    {"WaveformsPerStrip0", nullptr, At<std::uint8_t>(24, 0), 24},
    {"WaveformsPerStrip3", nullptr, At<std::uint8_t>(24, 3), 24},
    {"SlotMultiplier0", nullptr, At<std::uint8_t>(25, 0x04), 25},
    {"SlotMultiplier3", nullptr, At<std::uint8_t>(25, 3), 25},
    {"SlotMultiplier2WithGridBits", nullptr, At<std::uint8_t>(25, 0x0A), -1},
    {"Strips0", nullptr, At<std::uint8_t>(26, 0), 26},
    {"Strips17", nullptr, At<std::uint8_t>(26, 17), 26},
    {"ThirtyTwoWaveforms", [](Fixture& f) { f.perStrip = 2; f.slots = 2; f.strips = 8; }, nullptr, -1},
    {"ThirtySixWaveforms", [](Fixture& f) { f.perStrip = 2; f.slots = 2; f.strips = 9; }, nullptr, 26},
    {"IntervalZero", [](Fixture& f) { f.sampleInterval = 0; }, nullptr, 28},
    {"IntervalNegative", [](Fixture& f) { f.sampleInterval = -0.5; }, nullptr, 28},
    {"IntervalNaN", [](Fixture& f) { f.sampleInterval = std::nan(""); }, nullptr, 28},
    {"Compression0", [](Fixture& f) { f.compression = 0; }, nullptr, 44},
    {"CompressionMinus1", [](Fixture& f) { f.compression = -1; }, nullptr, 44},
    {"CompressionMinus11", [](Fixture& f) { f.compression = -11; }, nullptr, 44},
    {"CompressionMinus10", [](Fixture& f) { f.compression = -10; }, nullptr, -1},
    {"Compression1", [](Fixture& f) { f.compression = 1; }, nullptr, -1},
    {"CompressionMinus2", [](Fixture& f) { f.compression = -2; }, nullptr, -1},
    {"CompressionMinus2WithANegativeWidth", [](Fixture& f) { f.compression = -2; f.plotWidth = 0x8000; }, nullptr, -1},
};

// The row's name becomes part of the test's name, so it must be unique in the table and free of
// spaces and punctuation, or GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

class HeaderRead : public PlaybackFileTest {};

// Flag 0x0002 is the only change to the base file. The result is the same 13 as for an illegal
// field, so only the message, which names the file and not an offset, tells the two refusals
// apart.
TEST_F(HeaderRead, SixteenBitDataIsRefusedWithItsOwnMessage) {
  Fixture f = Base();
  f.fileFlags = 0x0002;
  WriteFixture("S16.KVR", f);
  OpenFileState state;
  PrepareHeaderRead(state, "S16.KVR", 29, 1156);
  EXPECT_EQ(ReadFileHeader(state), 13);
  EXPECT_EQ(LastBox(), "File S16.KVR contains 16-bit data, which this application does not support.");
  EXPECT_FALSE(state.fileHandle);
}

TEST_F(HeaderRead, AnUnfinishedFileOfOddSizeEndsAtItsLastEvenByteAndIgnoresTheTrailerCounts) {
  Fixture f = Base();
  f.unfinished = true;
  f.tail = "x";  // one byte of a sample being written
  std::string bytes = FixtureBytes(f);
  PutLe<std::uint32_t>(bytes, 12, 400);  // counts a reader must not trust while recording
  PutLe<std::uint16_t>(bytes, 16, 300);
  WriteBytes("U.KVR", bytes);
  OpenFileState state;
  PrepareHeaderRead(state, "U.KVR", 29, 1156);
  ASSERT_EQ(ReadFileHeader(state), 0) << LastBox();
  // The file has 1156 + 800 + 1 = 1957 bytes; without the odd byte it ends at 1956, which is also
  // the end of a scan of 8 bytes. The trailer starts there and counts as empty despite the patched
  // lengths.
  EXPECT_EQ(state.endOfData, 1156u + 800u);
  EXPECT_EQ(state.trailerStart, state.endOfData);
  EXPECT_EQ(state.eventMarkBytes(), 0u);
  EXPECT_EQ(state.annotationBytes(), 0u);
  EXPECT_FALSE(state.hasTrailerMarks);
}

// Two 32-bit entries make the eight bytes. {0, 77} is taken as a time shift of 77 with no marks,
// {5, 77} as marks with a shift of 0. Both count as two entries and start at the same place, so
// hasTrailerMarks and timeBaseOffset carry the difference.
TEST_F(HeaderRead, AnEightByteTrailerWithScanZeroShiftsTimesInsteadOfMarking) {
  for (const auto& [first, marks] : {std::pair{0, false}, std::pair{5, true}}) {
    Fixture f = Base();
    f.entries = {first, 77};
    WriteFixture("T.KVR", f);
    OpenFileState state;
    PrepareHeaderRead(state, "T.KVR", 29, 1156);
    ASSERT_EQ(ReadFileHeader(state), 0) << LastBox();
    EXPECT_EQ(state.hasTrailerMarks, marks);
    EXPECT_EQ(state.timeBaseOffset, marks ? 0 : 77);
    EXPECT_EQ(state.markEntryCount, 2u);
    EXPECT_EQ(state.trailerStart, 1156u + 800u);
  }
}

TEST_F(HeaderRead, RestoresTheViewStateAndMovesACursorBeyondTheDataToTheLastScan) {
  Fixture f = Base();
  f.compression = -4;
  f.cursorScan = 5000;
  f.markerScan = 40;
  f.cursorColumn = -12;
  f.displayOptions = 0x89;
  f.displayOptions2 = 0x25;
  f.paletteOptions = 0x53;
  f.fileFlags = 0x2C00;
  WriteFixture("V.KVR", f);
  OpenFileState state;
  PrepareHeaderRead(state, "V.KVR", 29, 1156);
  ASSERT_EQ(ReadFileHeader(state), 0) << LastBox();
  const ViewState& v = state.view;
  // A negative stored compression is an expansion: -4 is split into compression 1 and expansion 4.
  EXPECT_EQ(v.compression, 1);
  EXPECT_EQ(v.expansion, 4);
  // Scan 5000 lies beyond the 100 recorded, so the cursor goes to word 99 * 4 = 396, the first
  // channel of the last scan. The marker at scan 40 is within the data and keeps its place at word
  // 160.
  EXPECT_EQ(v.cursorSample, 99 * 4) << "the last scan";
  EXPECT_EQ(v.cursorSubColumn, 2);
  EXPECT_EQ(v.markerSample, 40 * 4);
  EXPECT_EQ(v.cursorColumn, -12);
  EXPECT_EQ(v.palette, 3u);
  EXPECT_EQ(v.columnMethod, 2u);
  EXPECT_EQ(v.readoutMode, 1u);
  EXPECT_EQ(v.timeReadout, 1u);
  EXPECT_EQ(v.scrollDirection, -1);
  EXPECT_EQ(v.liveDisplayMode, 3u);
  EXPECT_EQ(v.markerDisplayMode, 2u);
  EXPECT_TRUE(v.timeMarkerOn());
  EXPECT_TRUE(v.eventMarksShown());
  EXPECT_EQ(v.totalSampleWords, 400);
  EXPECT_EQ(state.parameterDisplayOptions & 1, 1);
}

// With N = 4, a waveform keeps its channel number when that is below 4. Otherwise the slot
// decides: slot 1 is below N and gets the record count 29, slot 7 is not and gets 7. The corrected
// numbers are looked up in state.image, the header held in memory.
TEST_F(HeaderRead, WaveformsShowingNoRecordedChannelGetTheRecordCountOrTheirOwnSlot) {
  Fixture f = Base();
  std::string bytes = FixtureBytes(f);
  PutLe<std::uint8_t>(bytes, 68 + 1, 9);   // slot 1 below N: record count
  PutLe<std::uint8_t>(bytes, 68 + 7, 30);  // slot 7 at or above N: its own number
  PutLe<std::uint8_t>(bytes, 68 + 2, 3);   // a recorded channel stays
  WriteBytes("W.KVR", bytes);
  OpenFileState state;
  PrepareHeaderRead(state, "W.KVR", 29, 1156);
  ASSERT_EQ(ReadFileHeader(state), 0);
  EXPECT_EQ(state.image[68 + 1], 29);
  EXPECT_EQ(state.image[68 + 7], 7);
  EXPECT_EQ(state.image[68 + 2], 3);
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// An unfinished recording whose samples pass what a 32-bit dataBytes can hold (a sparse file of
// 4 GiB and more) is refused at offset 8 instead of wrapping its positions.
TEST_F(HeaderRead, AnUnfinishedRecordingBeyondWhatTheHeaderCanAddressIsRefused) {
  Fixture f;
  f.unfinished = true;
  f.samples = RampSamples(2, 10);
  WriteFixture("BIG.KVR", f);
  // Extending the file adds zeros without writing them where the file system supports holes. The
  // samples would then take 2^32 + 4000 - 1156 bytes, which a 32-bit count would wrap to 2844.
  std::filesystem::resize_file("BIG.KVR", 0x100000000ull + 4000);
  OpenFileState state;
  EXPECT_EQ(OpenFileLayer(state, "BIG.KVR"), 13);
  EXPECT_EQ(LastBox(), "Illegal header value 8 bytes from start of file.");
  // Less the header this leaves 4294966124 bytes, a multiple of the 4-byte scan, so nothing is
  // rounded off and the data ends at the file's size. The same state is opened again, so a refused
  // open must leave it usable.
  std::filesystem::resize_file("BIG.KVR", 0xFFFFFFF0ull);
  EXPECT_EQ(OpenFileLayer(state, "BIG.KVR"), 0) << "just below the limit: " << LastBox();
  EXPECT_EQ(state.endOfData, 0xFFFFFFF0ull);
}

}  // namespace
}  // namespace kx::pb::test
