// Exports of card recordings through the playback program's Save As machinery: the event-marker
// channel's word dropped in every format, binary copies rescaled by count range, a wrapping ring
// exported from a marker after the write position on over the end of the buffer to a cursor
// before it, a range copy that the playback program opens as an ordinary 29-record data file,
// per-channel files named after the whole base and starting at their first point's time, a hard copy that keeps the recording state,
// copies of a finished recording refused while another open writes it, and the rows and marks of
// a wrapping ring's copies and spreadsheets over the end of the ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/file.h"
#include "playback/card/card_time.h"
#include "playback/card/tests/support/card_test_env.h"
#include "playback/export/convert_driver.h"
#include "playback/export/output_checks.h"
#include "playback/export/tests/support/export_test_support.h"
#include "playback/file/sample_reader.h"
#include "playback/save/header_writer.h"
#include "playback/file/recording_order_range.h"
#include "playback/file/time_positions.h"
#include "playback/file/side_files.h"

namespace kx::pb::card::test {
namespace {

using pb::test::At;
using pb::test::Cells;
using pb::test::CrLfLines;
using pb::test::JobFor;
using pb::test::ReadAll;

class CardExport : public CardFileTest {
 protected:
  void SetUp() override {
    CardFileTest::SetUp();
    RegisterExportStrings();
  }
  // Three channels, the last the event-marker channel; channel 0 counts against `range0`,
  // channel 1 against `range1`.
  static CardFixture Recording(unsigned scans, std::uint16_t range0, std::uint16_t range1) {
    CardFixture f;
    f.channels = 3;
    f.channelNumbers = {1, 2, 0x49};
    f.samples = CardSamples(3, scans);
    for (unsigned s = 0; s < scans; ++s) f.samples[3 * s + 2] = 0x0100;  // marker words, no mark
    f.countRangeBlock[0] = 1;  // channel numbers 1 and 2 take their ranges from words 1 and 2
    f.countRangeBlock[1] = range0;
    f.countRangeBlock[2] = range1;
    f.stopTime = f.startTime + scans;
    return f;
  }
  // Ten scans of a ring still wrapping, unscaled, its write position at scan 4.
  static CardFixture Ring() {
    CardFixture f = Recording(10, 0x8000, 0x8000);
    f.recordingState = 0x80;
    f.writePosition = 4;
    f.stopTime = f.startTime + 4;
    return f;
  }
};

TEST_F(CardExport, ABinaryCopyDropsTheMarkerWordAndRescalesByCountRange) {
  const CardFixture f = Recording(6, 16384, 8192);
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(ConvertDataFile(state, JobFor(kFormatBinary, 3, 0, 5, "out.BIN")), 0) << LastBox();
  const std::string b = ReadAll("out.BIN");
  ASSERT_EQ(b.size(), 6u * 2 * 2);
  for (unsigned s = 0; s < 6; ++s) {
    const int w0 = CardSample(3, s, 0), w1 = CardSample(3, s, 1);  // multiples of 4, flags 00
    EXPECT_EQ(At<std::int16_t>(b, 4 * s), (w0 / 2) & ~3) << s;      // half the count range
    EXPECT_EQ(At<std::int16_t>(b, 4 * s + 2), (w1 / 4) & ~3) << s;  // a quarter
  }
}

TEST_F(CardExport, AWrappingRingIsExportedInRecordingOrderAcrossTheWritePosition) {
  const CardFixture f = Ring();
  ASSERT_EQ(Open(f), 0) << LastBox();
  ExportJob job = JobFor(kFormatAscii, 3, 2, 7, "out.TXT");  // cursor at scan 2, marker at scan 7
  ASSERT_EQ(ConvertDataFile(state, job), 0) << LastBox();
  std::string expected;
  for (unsigned s : {7u, 8u, 9u, 0u, 1u, 2u}) {
    for (unsigned c = 0; c < 2; ++c) {
      char cell[32];
      std::snprintf(cell, sizeof cell, "% 11.4E,", 20.0 / 32768.0 * (CardSample(3, s, c) >> 2));
      expected += cell;
    }
  }
  EXPECT_EQ(ReadAll("out.TXT"), expected);
}

TEST_F(CardExport, ARangeCopyIsAnOrdinaryDataFileOf29Records) {
  CardFixture f = Recording(8, 8192, 0x8000);
  f.recordingState = 0xC0;
  f.samples[3 * 3] |= 3;           // a mark in scan 3 ...
  f.samples[3 * 3 + 2] = 0x0101;  // ... without a time stamp
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(state.markImage, (std::vector<EventMarkEntry>{-3}));
  ASSERT_EQ(ConvertDataFile(state, JobFor(kFormatBinaryWithHeader, 3, 2, 5, "copy.KVR")), 0) << LastBox();
  CloseFileLayer(state);

  const std::string b = ReadAll("copy.KVR");
  EXPECT_EQ(At<std::uint16_t>(b, 6), 1156);
  EXPECT_EQ(b[65] & 0xC0, 0);
  EXPECT_EQ(At<std::uint16_t>(b, 1154), 0x8001);
  EXPECT_DOUBLE_EQ(At<double>(b, 110 + 8), 4 * 20.0 / 32768.0);  // count range 8192: four times the slope
  EXPECT_DOUBLE_EQ(At<double>(b, 110 + 36 + 8), 20.0 / 32768.0);
  EXPECT_EQ(At<std::uint32_t>(b, 8), 4u * 2 * 2);
  EXPECT_EQ(At<std::uint32_t>(b, 12), 4u);  // the found mark, now in scan 1 of the copy
  EXPECT_EQ(At<std::int32_t>(b, 1156 + 16), -1);
  for (unsigned s = 0; s < 4; ++s) {
    const int flags = s + 2 == 3 ? 3 : 0;
    EXPECT_EQ(At<std::int16_t>(b, 1156 + 4 * s), ((CardSample(3, s + 2, 0) / 4) & ~3) | flags) << s;
    EXPECT_EQ(At<std::int16_t>(b, 1156 + 4 * s + 2), CardSample(3, s + 2, 1)) << s;
  }

  OpenFileState plain;  // the playback program's own reading
  ASSERT_EQ(OpenFileLayer(plain, "copy.KVR"), 0) << LastBox();
  EXPECT_TRUE(plain.newHeader);
  EXPECT_EQ(plain.N, 2u);
  EXPECT_EQ(plain.R, 29u);
  EXPECT_EQ(plain.dataStart, 1156u);
  EXPECT_EQ(plain.totalScans(), 4u);
  CloseFileLayer(plain);
}

TEST_F(CardExport, AHardCopyCarriesTheDisplayChannelsRecordsRescaled) {
  ASSERT_EQ(Open(Recording(4, 8192, 0x8000)), 0) << LastBox();
  ASSERT_EQ(ConvertDataFile(state, JobFor(kFormatHardCopy, 3, 0, 3, "hard.HCP")), 0) << LastBox();
  const std::string b = ReadAll("hard.HCP");
  ASSERT_EQ(b.size(), 160u + 110 + 36 * 29);
  // The viewed file by its full path, so that the hard copy finds it from any folder.
  const std::string viewed = (std::filesystem::current_path() / "REC.KVD").string();
  EXPECT_EQ(b.substr(80, viewed.size()), viewed);
  EXPECT_DOUBLE_EQ(At<double>(b, 160 + 110 + 8), 4 * 20.0 / 32768.0);
  EXPECT_DOUBLE_EQ(At<double>(b, 160 + 110 + 36 + 8), 20.0 / 32768.0);
  EXPECT_EQ(b.substr(160 + 110 + 72, 36), std::string(36, '\0'));  // the event-marker channel's
}

// The view packed into the header for the hard copy leaves the recording state alone: the copy
// carries it, and the open ring still reads in its circular order.
TEST_F(CardExport, AHardCopyKeepsTheRecordingStateBesideTheViewsOptions) {
  CardFixture f = Recording(10, 0x8000, 0x8000);
  f.recordingState = 0xC0;
  f.writePosition = 4;
  ASSERT_EQ(Open(f), 0) << LastBox();
  SavedView view;
  view.displayOptions2 = 0x05;
  ExportJob job = JobFor(kFormatHardCopy, 3, 0, 3, "hard.HCP");
  job.view = &view;
  ASSERT_EQ(ConvertDataFile(state, job), 0) << LastBox();
  EXPECT_EQ(static_cast<std::uint8_t>(ReadAll("hard.HCP")[160 + 65]), 0xC5);
  EXPECT_EQ(RecordingState(state), 0xC0);
  SampleBlockBuffer buffer;
  EXPECT_EQ(SampleWordAt(state, buffer, 0), CardSample(3, 4, 0)) << "scan 0 is the stored scan 4";
}

TEST_F(CardExport, ARangeCopyOfAWrappingRingStartsAtTheOlderLimit) {
  const CardFixture f = Ring();
  ASSERT_EQ(Open(f), 0) << LastBox();
  // The marker at scan 7 (older part), the cursor at scan 2 (newest part).
  ASSERT_EQ(ConvertDataFile(state, JobFor(kFormatBinaryWithHeader, 3, 2, 7, "ring.KVR")), 0) << LastBox();
  const std::string b = ReadAll("ring.KVR");
  // Scan 7 of the older part lies at startTime - (10 - 7 - 1) - 1.
  EXPECT_EQ(At<std::uint32_t>(b, 36), f.startTime - 3);
  EXPECT_EQ(At<std::uint32_t>(b, 40), f.startTime + 3);  // the scan after the cursor's
  EXPECT_EQ(b[67] & 0x40, 0x40);                         // the marker comes first
  EXPECT_EQ(At<std::uint32_t>(b, 8), 6u * 2 * 2);
  unsigned k = 0;
  for (unsigned s : {7u, 8u, 9u, 0u, 1u, 2u}) {
    EXPECT_EQ(At<std::int16_t>(b, 1156 + 4 * k), CardSample(3, s, 0)) << s;
    EXPECT_EQ(At<std::int16_t>(b, 1156 + 4 * k + 2), CardSample(3, s, 1)) << s;
    ++k;
  }
}

// A copy's header times are those of its first scan and of the time just after its last: a copy
// that ends on the ring's newest scan (just before the write position) ends after that scan, not
// at the oldest scan that follows it in the file.
TEST_F(CardExport, ARangeCopyOfAWrappingRingEndsAfterItsLastScan) {
  struct Case {
    std::int64_t cursor, marker;
    std::int32_t compression;
    std::int64_t start, stop;  // seconds from the ring's startTime
  };
  // Scan j < 4 lies at +j, scan k >= 4 at k - 10.
  const std::vector<Case> cases = {
      {2, 7, 1, -3, 3},  // across the end of the data, ending inside the newest part
      {3, 7, 1, -3, 4},  // across, ending on the newest scan
      {3, 1, 1, 1, 4},   // inside the newest part, ending on its last scan
      {8, 5, 1, -5, -1}, // inside the older part
      {9, 6, 1, -4, 0},  // ending on the last stored scan: the newest part's first follows
      {3, 7, 2, -4, 4},  // across at two scans a row: from the marker's column 6-7 to the cursor's 2-3
  };
  const CardFixture f = Ring();
  ASSERT_EQ(Open(f), 0) << LastBox();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cursor << " " << c.marker << " K" << c.compression);
    ExportJob job = JobFor(kFormatBinaryWithHeader, 3, c.cursor, c.marker, "ring.KVR");
    job.compression = c.compression;
    ASSERT_EQ(ConvertDataFile(state, job), 0) << LastBox();
    const std::string b = ReadAll("ring.KVR");
    EXPECT_EQ(static_cast<std::int64_t>(At<std::uint32_t>(b, 36)) - f.startTime, c.start);
    EXPECT_EQ(static_cast<std::int64_t>(At<std::uint32_t>(b, 40)) - f.startTime, c.stop);
  }
  CloseFileLayer(state);
  // Ending on the last stored scan at other intervals: the stop lies after that scan's time.
  for (const double interval : {0.5, 2.5, 60.0}) {
    SCOPED_TRACE(interval);
    CardFixture slower = Ring();
    slower.interval = interval;
    ASSERT_EQ(Open(slower), 0) << LastBox();
    TimePositions positions(state);
    const std::uint32_t last = SampleToTime(state, positions, 9 * 3);
    ASSERT_EQ(ConvertDataFile(state, JobFor(kFormatBinaryWithHeader, 3, 9, 6, "ring.KVR")), 0) << LastBox();
    EXPECT_GT(At<std::uint32_t>(ReadAll("ring.KVR"), 40), last);
    CloseFileLayer(state);
  }
}

// A range copy of a ring still wrapping is an ordinary data file in recording order: read back,
// each of its scans lies at the second the ring's scan was recorded in, on both sides of the end
// of the ring, at one scan a second and slower (the ring's last scan one interval before its
// first).
TEST_F(CardExport, ARangeCopyOfAWrappingRingReadsBackEveryScanAtItsRecordingTime) {
  for (const double interval : {1.0, 2.0, 60.0}) {
    SCOPED_TRACE(interval);
    CardFixture f = Ring();
    f.interval = interval;
    ASSERT_EQ(Open(f), 0) << LastBox();
    ASSERT_EQ(ConvertDataFile(state, JobFor(kFormatBinaryWithHeader, 3, 2, 7, "ring.KVR")), 0) << LastBox();
    CloseFileLayer(state);
    ASSERT_EQ(OpenFileLayer(state, "ring.KVR"), 0) << LastBox();
    const std::int64_t ringScans[] = {7, 8, 9, 0, 1, 2};
    ASSERT_EQ(state.totalScans(), std::size(ringScans));
    TimePositions positions(state);
    for (std::size_t k = 0; k < std::size(ringScans); ++k) {
      const std::int64_t s = ringScans[k];
      const double recorded = s < 4 ? f.startTime + s * interval : f.startTime - (10 - s) * interval;
      EXPECT_EQ(EditionSampleTime(state, positions, static_cast<std::int64_t>(k * state.N)) >> 32,
                static_cast<std::uint64_t>(std::floor(recorded)))
          << "ring scan " << s;
    }
    CloseFileLayer(state);
  }
}

// An export round the end of a ring takes the scans every other command between the cursor and
// the time marker takes (statistics, spectra, analog output, hard copy): the whole display
// columns of both limits, in recording order. Read back, the copy holds the ring's scans in that
// order, each row at the time its first scan was recorded, at every compression, with all values
// or one row per column, whichever limit comes first.
TEST_F(CardExport, AnExportRoundTheRingTakesTheColumnsOfBothLimitsInRecordingOrder) {
  struct Case {
    std::int64_t cursor, marker;  // scans as the display shows them
    std::int32_t compression;
    std::vector<unsigned> rowScans;  // the ring scan each row starts on
  };
  // Ten scans, write position 4: scans 4..9 (the older part) were recorded before 0..3.
  const std::vector<Case> cases = {
      {2, 7, 1, {7, 8, 9, 0, 1, 2}},
      {2, 7, 2, {6, 8, 0, 2}},     // columns 6-7 ... 2-3
      {7, 2, 3, {6, 9, 2}},        // columns 6-8 ... 0-2, the cursor the newer limit
      {1, 9, 4, {8, 2}},           // columns 8-11 ... 0-3: the last column holds 2 and 3
      {5, 8, 2, {4, 6, 8}},        // inside the older part: columns 4-5 ... 8-9
      {1, 3, 2, {0, 2}},           // inside the newest part
      // Columns across the write position: only their scans on the limit's side of it.
      {3, 7, 3, {6, 9, 2}},        // columns 6-8 ... 3 (of 3-5)
      {1, 4, 3, {4, 7, 0}},        // columns 4-5 (of 3-5) ... 0-2
      {4, 8, 3, {4, 7}},           // inside the older part: 4-5 (of 3-5) ... 6-8
      {1, 3, 3, {0, 3}},           // inside the newest part: 0-2 ... 3 (of 3-5)
  };
  const CardFixture f = Ring();
  const auto recorded = [&f](unsigned s) { return s < 4 ? f.startTime + s : f.startTime - (10 - s); };
  for (const Case& c : cases) {
    for (const bool allValues : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.cursor << " " << c.marker << " K" << c.compression
                                      << (allValues ? " all values" : ""));
      ASSERT_EQ(Open(f), 0) << LastBox();
      const ScanRange taken = RecordingOrderScans(state, c.cursor * 3, c.marker * 3, c.compression);
      std::vector<unsigned> expected;  // the ring scan of each row of the copy
      for (std::int64_t s = taken.first; s <= taken.last; s += allValues ? 1 : c.compression)
        expected.push_back(static_cast<unsigned>(StoredScan(state, s)));
      if (!allValues) {
        EXPECT_EQ(expected, c.rowScans) << "the scans the other commands take";
      }
      ExportJob job = JobFor(kFormatBinaryWithHeader, 3, c.cursor, c.marker, "ring.KVR");
      job.compression = c.compression;
      job.outputAllValues = allValues;
      ASSERT_EQ(ConvertDataFile(state, job), 0) << LastBox();
      CloseFileLayer(state);

      ASSERT_EQ(OpenFileLayer(state, "ring.KVR"), 0) << LastBox();
      ASSERT_EQ(state.totalScans(), expected.size());
      TimePositions positions(state);
      SampleBlockBuffer buffer;
      for (std::size_t k = 0; k < expected.size(); ++k) {
        const unsigned s = expected[k];
        EXPECT_EQ(EditionSampleTime(state, positions, static_cast<std::int64_t>(k * state.N)) >> 32, recorded(s))
            << "row " << k << " (ring scan " << s << ")";
        if (allValues || c.compression == 1) {
          EXPECT_EQ(SampleWordAt(state, buffer, static_cast<std::int64_t>(k * state.N)), CardSample(3, s, 0))
              << "row " << k;
        }
      }
      CloseFileLayer(state);
    }
  }
}

TEST_F(CardExport, ARangeCopyOfAWrappingRingKeepsTheMarksOnBothSidesOfTheEnd) {
  CardFixture f = Ring();
  for (unsigned s : {5u, 8u, 1u}) MarkScan(f, s, 1);  // scan 5 lies outside the range
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(ConvertDataFile(state, JobFor(kFormatBinaryWithHeader, 3, 2, 7, "ring.KVR")), 0) << LastBox();
  const std::string b = ReadAll("ring.KVR");
  // The range holds scans 7, 8, 9, 0, 1, 2: scan 8 is its scan 1, scan 1 its scan 4.
  ASSERT_EQ(At<std::uint32_t>(b, 12), 8u);
  EXPECT_EQ(At<std::int32_t>(b, 1156 + 24), -1);
  EXPECT_EQ(At<std::int32_t>(b, 1156 + 28), -4);
}

// A ring the instrument still writes has no annotation block of its own: whatever its header's
// count says, a copy reads no annotation text after the ring (there is none to read) and, with
// no text to copy, writes none.
TEST_F(CardExport, ARangeCopyOfAWrappingRingReadsNoAnnotations) {
  std::string bytes = CardFixtureBytes(Ring());
  bytes[16] = 8;  // an annotation count, and nothing after the samples
  pb::test::WriteBytes("REC.KVD", bytes);
  ASSERT_EQ(OpenFileLayer(state, "REC.KVD"), 0) << LastBox();
  ASSERT_EQ(ConvertDataFile(state, JobFor(kFormatBinaryWithHeader, 3, 2, 7, "ring.KVR")), 0) << LastBox();
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  EXPECT_EQ(state.annotationBytes(), 0u) << "the count is not taken from the header again";
  const std::string b = ReadAll("ring.KVR");
  EXPECT_EQ(At<std::uint16_t>(b, 16), 0u);
  EXPECT_EQ(b.size(), 1156u + 6 * 2 * 2) << "no empty annotation texts";
}

TEST_F(CardExport, PerChannelFilesKeepTheWholeBaseName) {
  const CardFixture f = Recording(4, 0x8000, 0x8000);
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(ConvertDataFile(state, JobFor(kFormatPerChannel, 3, 0, 3, "RECORDING1.DAT")), 0) << LastBox();
  EXPECT_TRUE(plat::IsRegularFile("RECORDING1x01.DAT"));
  EXPECT_TRUE(plat::IsRegularFile("RECORDING1x02.DAT"));
  EXPECT_FALSE(plat::IsRegularFile("RECORDING1x03.DAT"));  // the event-marker channel has none
  EXPECT_EQ(ReadAll("RECORDING1x01.DAT").size(), 1024u);  // header and 4 floats padded
}

// A per-channel file's header gives the time of its first point after the viewed recording's
// start time: added to the start time the display shows, it is the second that point was
// recorded in, so that the files of two ranges lie in the order the ring was recorded. In a ring
// still wrapping the older part (from the write position on) lies before the start time, and a
// range over the end of the ring starts there; a complete circular recording counts from its
// oldest scan.
TEST_F(CardExport, APerChannelFileStartsAtTheTimeItsFirstPointWasRecorded) {
  struct Case {
    const char* what;
    std::uint8_t recordingState;
    unsigned cursor, marker;  // scans as the display shows them
    unsigned first;           // the first exported scan (as the display shows it)
  };
  const std::vector<Case> cases = {
      {"a ring over its end", 0x80, 2, 7, 7},
      {"a ring's older part", 0x80, 9, 6, 6},
      {"a ring's older part from its oldest scan", 0x80, 4, 8, 4},
      {"a ring's newest part", 0x80, 3, 1, 1},
      {"a complete circular recording", 0xC0, 5, 2, 2},
      {"a finished recording", 0x00, 3, 8, 3},
  };
  for (const double interval : {1.0, 2.5}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " at " << interval << " s");
      CardFixture f = Ring();
      f.interval = interval;
      f.recordingState = c.recordingState;
      f.stopTime = f.startTime + 100;
      ASSERT_EQ(Open(f), 0) << LastBox();
      // Ring scans before the write position follow the start time, the others come before it;
      // the other recordings run from their start time in the order shown.
      const unsigned S = 10, W = 4;
      const double recorded = c.recordingState != 0x80 ? c.first * interval
                              : c.first < W            ? c.first * interval
                                                       : -static_cast<double>(S - c.first) * interval;
      const unsigned stored = c.recordingState == 0xC0 ? (c.first + W) % S : c.first;
      ASSERT_EQ(ConvertDataFile(state, JobFor(kFormatPerChannel, 3, c.cursor, c.marker, "P.DAT")), 0) << LastBox();
      CloseFileLayer(state);
      const std::string b = ReadAll("Px01.DAT");
      ASSERT_GE(b.size(), 516u);
      EXPECT_NEAR(At<float>(b, 8), recorded, 1e-4) << "seconds after the start time";
      EXPECT_FLOAT_EQ(At<float>(b, 512), static_cast<float>(20.0 / 32768.0 * (CardSample(3, stored, 0) >> 2)))
          << "the first point is stored scan " << stored;
    }
  }
}

// A copy reads a finished recording while no one may write it: refused while another open still
// writes it; a recording the instrument still writes is copied as far as it is written.
TEST_F(CardExport, ACopyOfAFinishedRecordingIsRefusedWhileAnotherOpenWritesIt) {
  struct Case {
    const char* what;
    std::uint8_t recordingState;
    char format;
    bool heldByWriter;
    bool written;
  };
  const std::vector<Case> cases = {
      {"complete, range copy, nobody writes", 0x00, kFormatBinaryWithHeader, false, true},
      {"complete, range copy, another open writes", 0x00, kFormatBinaryWithHeader, true, false},
      {"complete, CALC copy, another open writes", 0x00, kFormatCalc, true, false},
      {"complete, hard copy, another open writes", 0x00, kFormatHardCopy, true, false},
      {"complete, samples only, another open writes", 0x00, kFormatBinary, true, true},
      {"growing, range copy, the instrument writes", 0x40, kFormatBinaryWithHeader, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFixture f = Recording(6, 0x8000, 0x8000);
    f.recordingState = c.recordingState;
    if (c.recordingState == 0x40) {
      f.dataBytes = 0;
      f.writePosition = 6;
      f.stopTime = 0;
    }
    ASSERT_EQ(Open(f), 0) << LastBox();
    plat::File writer;
    if (c.heldByWriter) {
      writer = plat::File::Open("REC.KVD", plat::FileAccess::ReadWrite, plat::FileShare::ReadWrite,
                                plat::FileDisposition::OpenExisting);
      ASSERT_TRUE(writer);
    }
    const std::size_t boxes = host.boxes().size();
    std::remove("copy.OUT");
    EXPECT_EQ(ConvertDataFile(state, JobFor(c.format, 3, 0, 5, "copy.OUT")), c.written ? 0 : 1);
    EXPECT_EQ(plat::IsRegularFile("copy.OUT"), c.written);
    EXPECT_EQ(host.boxes().size(), boxes + (c.written ? 0 : 1)) << LastBox();
    EXPECT_EQ(state.accessMode, kModeSharedRead) << "back to shared reading";
    SampleBlockBuffer fresh;
    EXPECT_EQ(SampleWordAt(state, fresh, 3 * 5), CardSample(3, 5, 0)) << "and the file still reads";
    writer = plat::File();
    CloseFileLayer(state);
  }
}

// "%02d-%02d-%02d" date and "%02d:%02d:%02d" time of calendar seconds in local time.
std::string DateTime(std::uint32_t seconds) {
  const std::time_t t = seconds;
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d,%02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

TEST_F(CardExport, ASpreadsheetListsTheFoundMarksWithWholeSecondTimes) {
  CardFixture f;
  f.channels = 2;
  f.samples = CardSamples(2, 8);
  f.samples[2 * 3] |= 3;  // a mark in scan 3, found by the search
  f.samples[2 * 5 + 1] |= 2;  // flags 10 on channel 2 in scan 5: no mark
  f.recordingState = 0xC0;
  f.optionWord = 0x1000;
  f.stopTime = f.startTime + 8;
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(state.markImage, (std::vector<EventMarkEntry>{-3}));
  const auto value = [&](unsigned s, unsigned c) {
    char cell[32];
    std::snprintf(cell, sizeof cell, "% 11.4E", 20.0 / 32768.0 * (f.samples[2 * s + c] >> 2));
    return std::string(cell);
  };

  ExportJob job = JobFor(kFormatSpreadsheet, 2, 0, 7, "marks.CSV");
  job.sheetOptions = kSheetDateTime;
  job.markChannel = 1;
  job.eventMarksShown = true;
  job.displayOptions = 0x80;  // fractional seconds: the edition shows whole seconds all the same
  ASSERT_EQ(ConvertDataFile(state, job), 0) << LastBox();
  std::string expected;
  for (unsigned s = 0; s < 8; ++s) {
    const int digit = f.samples[2 * s] & 3;
    expected += value(s, 0) + "," + value(s, 1) + "," + std::to_string(digit);
    expected += (s == 3 ? ",1,0," : ",0,0,") + DateTime(f.startTime + s) + "\r\n";
  }
  EXPECT_EQ(ReadAll("marks.CSV"), expected);

  // A mark digit 2 on channel 2 gets no clock time of its own in the edition.
  job = JobFor(kFormatSpreadsheet, 2, 5, 5, "flag.CSV");
  job.markChannel = 2;
  job.eventMarksShown = true;
  job.displayOptions = 0x80;
  ASSERT_EQ(ConvertDataFile(state, job), 0) << LastBox();
  EXPECT_EQ(ReadAll("flag.CSV"), value(5, 0) + "," + value(5, 1) + ",2\r\n");
}

// A ring still wrapping (state 0x80), exported in recording order over the physical end of its
// data: every row of the range copy ('2') and of the spreadsheet ('5') carries the scan and the
// time the card gives it, and the marks on both sides of the end are kept, also when the whole
// ring is taken in rows that do not divide it (the last row then holds the newest scans only).
constexpr unsigned kScans = 600, kW = 200;
constexpr std::uint32_t kStart = 1600000000;

// The card's time of physical scan p at 0.1 s per scan: scans from the write position on are the
// older part and lie before the start time.
std::uint32_t CardTime(unsigned p) {
  return p >= kW ? kStart - (kScans - p - 1) / 10 - 1 : kStart + p / 10;
}

TEST_F(CardExport, RowsAndMarksFollowTheRecordingOrderOverTheEndOfTheRing) {
  // Three channels, the last the event-marker channel; marks without stamp in the newer part
  // (scans 20 and 100) and in the older part (560 and 590).
  CardFixture f;
  f.channels = 3;
  f.channelNumbers = {1, 2, 0x49};
  f.interval = 0.1;
  f.samples = CardSamples(3, kScans);
  f.recordingState = 0x80;
  f.writePosition = kW;
  f.startTime = kStart;
  const std::vector<unsigned> marks = {20, 100, 560, 590};
  for (unsigned s : marks) MarkScan(f, s, 1);

  struct Case {
    const char* what;
    unsigned cursor, marker;  // scans
    unsigned first, rows;     // the range: its first physical scan and its rows
    std::vector<EventMarkEntry> copyMarks;  // the copy's marks: rows after its start
    std::int32_t compression = 1;           // scans per row
  };
  const std::vector<Case> ranges = {
      {"the whole ring, from W - 1 to W", kW - 1, kW, kW, kScans, {-360, -390, -420, -500}},
      {"from scan 550 over the end to scan 150", 150, 550, 550, 201, {-10, -40, -70, -150}},
      // From the marker's column 490-496 (on a whole second, as the copy's start time is) to the
      // cursor's 147-153.
      {"from scan 495 over the end to scan 150 compressed by 7", 150, 495, 490, 38, {-10, -14, -18, -30}, 7},
      // 600 scans in rows of 7: the last row holds the newest scan alone.
      {"the whole ring compressed by 7", kW - 1, kW, kW, 86, {-51, -55, -60, -71}, 7},
      {"the whole ring compressed by 3", kW - 1, kW, kW, 200, {-120, -130, -140, -166}, 3},
  };
  for (const Case& c : ranges) {
    for (char format : {kFormatBinaryWithHeader, kFormatSpreadsheet}) {
      SCOPED_TRACE(std::string(c.what) + ", format " + format);
      ASSERT_EQ(Open(f), 0) << LastBox();
      ASSERT_EQ(state.markImage, (std::vector<EventMarkEntry>{-20, -100, -560, -590}));
      ExportJob job = JobFor(format, 3, c.cursor, c.marker, "out.OUT");
      job.sheetOptions = kSheetDateTime;
      job.markChannel = 1;
      job.eventMarksShown = true;
      job.compression = c.compression;
      ASSERT_EQ(ConvertDataFile(state, job), 0) << LastBox();
      CloseFileLayer(state);

      const unsigned K = static_cast<unsigned>(c.compression);
      std::size_t wrong = 0;
      const auto check = [&](bool ok, unsigned row, const std::string& what) {
        if (!ok && ++wrong < 6) ADD_FAILURE() << "row " << row << " (scan " << (c.first + row * K) % kScans << "): " << what;
      };
      if (format == kFormatSpreadsheet) {
        std::vector<std::string> lines = CrLfLines(pb::test::ReadAll("out.OUT"));
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        ASSERT_EQ(lines.size(), c.rows);
        for (unsigned row = 0; row < c.rows; ++row) {
          const unsigned p = (c.first + row * K) % kScans;
          const std::vector<std::string> cells = Cells(lines[row], ',');
          ASSERT_EQ(cells.size(), 7u) << lines[row];
          // The mark among the row's K scans (the range's first scans again past its end).
          auto mark = marks.end();
          for (unsigned k = 0; k < K && row * K + k < kScans && mark == marks.end(); ++k)
            mark = std::find(marks.begin(), marks.end(), (c.first + row * K + k) % kScans);
          const std::string event = mark == marks.end() ? "0" : std::to_string(mark - marks.begin() + 1);
          if (K == 1) check(cells[2] == (mark == marks.end() ? "0" : "3"), row, "mark digit " + cells[2]);
          check(cells[3] == event, row, "event " + cells[3] + ", expected " + event);
          // A row with a mark tells the mark's time, others their first scan's.
          const std::string time = DateTime(CardTime(mark == marks.end() ? p : *mark));
          check(cells[5] + "," + cells[6] == time, row, "time " + cells[5] + " " + cells[6] + ", expected " + time);
        }
      } else {
        OpenFileState copy;  // the playback program's own reading of the copy
        ASSERT_EQ(OpenFileLayer(copy, "out.OUT"), 0) << LastBox();
        ASSERT_EQ(copy.totalScans(), c.rows);
        ASSERT_EQ(LoadEventMarks(copy), 0);
        EXPECT_EQ(copy.markImage, c.copyMarks);
        TimePositions positions(copy);
        SampleBlockBuffer buffer;
        EXPECT_DOUBLE_EQ(copy.sampleInterval(), 0.1 * K);
        for (unsigned row = 0; row < c.rows; ++row) {
          const unsigned p = (c.first + row * K) % kScans;
          const std::uint32_t time = static_cast<std::uint32_t>(positions.SampleToTime(2 * row) >> 32);
          check(time == CardTime(p), row, "time " + std::to_string(time) + ", expected " + std::to_string(CardTime(p)));
          if (K == 1) check((SampleWordAt(copy, buffer, 2 * row + 1)) == CardSample(3, p, 1), row, "samples");
        }
        CloseFileLayer(copy);
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
}

// Compressed exports of every display channel of a card recording with an event-marker channel:
// each row is one column of K scans in recording order, its values those of the display channels
// over the column's stored scans (the middle of each channel's range), the marker word dropped;
// a finished recording and a ring still wrapping exported over its end, in the sequential and
// ASYST layouts.
TEST_F(CardExport, ACompressedExportOfTheDisplayChannelsKeepsEachColumnOnItsScans) {
  constexpr unsigned kRingScans = 40, kRingW = 12;
  const struct {
    const char* what;
    std::uint8_t recordingState;
    unsigned cursor, marker;
    unsigned oldest = 0;  // a complete circular recording's oldest stored scan
  } cases[] = {
      {"finished, from mid-file to the last scan", 0xC0, 39, 5},
      {"ring over its end", 0x80, 6, 30},
      // Logical scans 26-29 are stored scans 38, 39, 0, 1: the end of the ring inside a column.
      {"finished circular, the ring's end inside the range", 0xC0, 39, 5, kRingW},
  };
  constexpr std::int32_t K = 4;
  for (const auto& c : cases) {
    for (const char format : {kFormatAscii, kFormatAsyst}) {
      SCOPED_TRACE(testing::Message() << c.what << ", format " << format);
      CardFixture f = MarkerChannelRecording(kRingScans);
      f.recordingState = c.recordingState;
      if (c.recordingState == 0x80) f.writePosition = kRingW;
      if (c.recordingState == 0xC0) f.writePosition = c.oldest;
      f.stopTime = f.startTime + kRingScans;
      ASSERT_EQ(Open(f), 0) << LastBox();
      // Recording order from the range's first scan: from the display column that holds the
      // marker (scan 5 lies in 4-7, scan 30 in 28-31), over a ring's end on to the end of the
      // cursor's column, or stored from the oldest scan on.
      std::vector<unsigned> order;
      const unsigned first = c.marker / K * K;
      if (c.recordingState == 0x80) {
        for (unsigned s = first; s < kRingScans; ++s) order.push_back(s);
        for (unsigned s = 0; s < kRingW; ++s) order.push_back(s);
      } else {
        for (unsigned s = first; s < kRingScans; ++s) order.push_back((s + c.oldest) % kRingScans);
      }
      const unsigned inRange = c.recordingState == 0x80 ? kRingScans - first + c.cursor / K * K + K
                                                        : c.cursor - first + 1;
      const unsigned rows = (inRange - 1) / K + 1;
      ExportJob job = JobFor(format, 3, c.cursor, c.marker, "out.OUT");
      job.compression = K;
      job.dataType = kAsystReal;
      ASSERT_EQ(ConvertDataFile(state, job), 0) << LastBox();
      CloseFileLayer(state);
      const std::string out = ReadAll("out.OUT");
      std::vector<std::vector<double>> table(rows, std::vector<double>(2));
      if (format == kFormatAscii) {
        const std::vector<std::string> cells = Cells(out, ',');
        ASSERT_EQ(cells.size(), 2 * rows + 1);
        for (unsigned j = 0; j < rows; ++j)
          for (unsigned k = 0; k < 2; ++k) table[j][k] = std::atof(cells[2 * j + k].c_str());
      } else {
        ASSERT_EQ(At<std::uint16_t>(out, 2 * 18), 2u) << "channels per subfile";
        ASSERT_EQ(At<std::uint16_t>(out, 2 * 17), rows);
        for (unsigned j = 0; j < rows; ++j)
          for (unsigned k = 0; k < 2; ++k) table[j][k] = At<float>(out, 256 + 4 * (k * rows + j));
      }
      for (unsigned j = 0; j < rows; ++j) {
        for (unsigned k = 0; k < 2; ++k) {
          int low = 32767, high = -32768;
          for (unsigned i = j * K; i < std::min<unsigned>(j * K + K, static_cast<unsigned>(order.size())); ++i) {
            low = std::min(low, CardSample(3, order[i], k) >> 2);
            high = std::max(high, CardSample(3, order[i], k) >> 2);
          }
          const double expected = 20.0 / 32768.0 * std::floor((low + high) / 2.0);
          EXPECT_NEAR(table[j][k], expected, 1e-4 * std::fabs(expected)) << "row " << j << ", channel " << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kx::pb::card::test
