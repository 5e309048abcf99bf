// The sample stepper over a 3-channel file (channel 2 digital) with marks of both kinds and a time
// marker: ring entries with their flags at compression 1 and 4, forward and backward, a half-full
// last column, columns outside the data, and what each mode returns.
#include "playback/file/sample_stepper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

// Ten scans at compression 4 make two full columns, one holding just scans 8 and 9, and then
// columns wholly past the data.
constexpr unsigned kChannels = 3, kScans = 10;
constexpr std::int16_t kRest = 0x1234 & ~3;

// Channel c of scan s: value (s * 10 + c * 3) - 40 (channel 2: a bit pattern), flags: 01 on
// channel 0, an event mark (11) on channel 0 of scan 2, a mark of kind 10 on channel 1 of scan 5,
// a mark of kind 11 on channel 2 of scan 6.
std::int16_t Sample(unsigned s, unsigned c) {
  // A word is the value times 4 plus two flag bits, so an arithmetic shift right by 2 gives the
  // value back even when it is negative: scan 2, channel 0 is -20 * 4 + 3 = -77, and -77 >> 2 is
  // -20.
  int value = c == 2 ? static_cast<int>((s * 37) % 64) : static_cast<int>(s * 10 + c * 3) - 40;
  int flags = c == 0 ? 1 : 0;
  // The marks replace the ordinary flags rather than add to them, so these lines must follow the
  // default above.
  if (s == 2 && c == 0) flags = 3;
  if (s == 5 && c == 1) flags = 2;
  if (s == 6 && c == 2) flags = 3;
  return static_cast<std::int16_t>(value * 4 + flags);
}

// The steppers made here hold raw pointers into the ring vectors, so those vectors must keep their
// size while a stepper is in use.
class Stepper : public PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    Fixture f;
    f.channels = kChannels;
    f.channelRecords = {{}, {0.1, 2}, {0.1, 3, 0, 0x6000}};
    // Words are interleaved scan by scan: channel c of scan s is word s * 3 + c, which is the
    // index that readerSample and markerSample count in.
    for (unsigned s = 0; s < kScans; ++s)
      for (unsigned c = 0; c < kChannels; ++c) f.samples.push_back(Sample(s, c));
    WriteFixture("STEP.KVR", f);
    ASSERT_EQ(OpenFileLayer(file, "STEP.KVR"), 0) << LastBox();
    // 0x5555 marks an entry as unwritten. Its value part, 5461, is far outside the sample values
    // used here, so it can't pass for a result.
    for (auto& ring : minimum) ring.assign(kColumns, 0x5555);
    for (auto& ring : maximum) ring.assign(kColumns, 0x5555);
  }
  // Sets what the tests share and leaves the reader's start to the caller, since it depends on the
  // direction. Channel 2 alone gets a rest word; the backward test relies on channel 1 giving 0
  // where there is no data.
  SampleStepper Make(std::int32_t compression, int direction) {
    SampleStepper stepper(file, buffer);
    stepper.setRestWord(2, kRest);
    StepperState& s = stepper.state();
    s.compression = compression;
    s.scrollDirection = direction;
    s.timeMarkerOn = true;
    s.markerSample = 2 * kChannels + 1;  // channel 1 of scan 2
    for (unsigned c = 0; c < kChannels; ++c) {
      s.rings.minimum.push_back(minimum[c].data());
      s.rings.maximum.push_back(maximum[c].data());
    }
    // Must equal the length of the ring vectors, because the fill positions wrap at this number.
    s.rings.columns = kColumns;
    return stepper;
  }
  // More than the 10 scans, so a forward run at compression 1 fills a column per scan without
  // wrapping over its own entries.
  static constexpr std::uint32_t kColumns = 16;
  OpenFileState file;
  SampleBlockBuffer buffer;
  std::vector<std::int16_t> minimum[kChannels], maximum[kChannels];
};

// Flag 01 in a sample does not reach the ring, while kinds 10 and 11 do: -159 (value -40, flag 01)
// becomes -160, and -77 (flag 11) stays as it is.
std::int16_t Cleared(std::int16_t w) { return (w & 3) == 1 ? static_cast<std::int16_t>(w & ~3) : w; }

TEST_F(Stepper, CompressionOneForwardFillsOneColumnPerScanWithTheMarkerOnItsChannelOnly) {
  SampleStepper stepper = Make(1, 1);
  // The stepper moves on before it delivers, so starting on the last channel makes the first call
  // wrap round to channel 0 of scan 0.
  stepper.state().readerChannel = kChannels - 1;
  std::vector<std::int16_t> returned;
  for (unsigned i = 0; i < kScans * kChannels; ++i) returned.push_back(stepper.NextSample());
  for (unsigned s = 0; s < kScans; ++s) {
    for (unsigned c = 0; c < kChannels; ++c) {
      SCOPED_TRACE(testing::Message() << "scan " << s << " channel " << c);
      const std::int16_t w = Sample(s, c);
      // The marker puts 01 in place of the flags in the minimum entry alone: channel 1 of scan 2
      // is -17 * 4 = -68, so the minimum becomes -67 and the maximum stays -68.
      const std::int16_t expectedMin = (s == 2 && c == 1) ? static_cast<std::int16_t>((w & ~3) | 1) : Cleared(w);
      EXPECT_EQ(minimum[c][s], expectedMin);
      // A digital channel has bit 0 set in its maximum entry: scan 5 holds pattern 57, so 228 is
      // stored as 229. A mark of kind 11 already has that bit.
      EXPECT_EQ(maximum[c][s], static_cast<std::int16_t>(Cleared(w) | (c == 2 ? 1 : 0)));
      // Event marks not shown: no flags, except bit 0 on channel position 0.
      EXPECT_EQ(returned[s * kChannels + c], static_cast<std::int16_t>((w & ~3) | (c == 0 ? 1 : 0)));
    }
  }
  // The stash keeps the word as it was before the marker flag went in, here -68.
  EXPECT_EQ(stepper.state().markerStash[0], Sample(2, 1));
  // The fill counters move once per scan, after its last channel, while readerSample counts words:
  // 10 columns, 10 scans, 30 words.
  EXPECT_EQ(stepper.state().fillFront, kScans);
  EXPECT_EQ(stepper.state().fillScan, kScans);
  EXPECT_EQ(stepper.state().readerSample, kScans * kChannels);
}

TEST_F(Stepper, CompressionOneBackwardGivesTheSameEntriesAndRestWordsBeforeTheDataWithoutReading) {
  SampleStepper stepper = Make(1, -1);
  stepper.state().eventMarksShown = true;
  // Going backward mirrors the forward start: one past the last word and on channel 0, so the
  // first call delivers channel 2 of scan 9. fillBack is set to column 9 so that each scan lands
  // in the same ring column as in the forward run.
  stepper.state().readerSample = kScans * kChannels;
  stepper.state().readerChannel = 0;
  stepper.state().fillBack = kScans - 1;
  std::vector<std::int16_t> returned;
  for (unsigned i = 0; i < kScans * kChannels; ++i) returned.push_back(stepper.NextSample());
  for (unsigned s = 0; s < kScans; ++s) {
    for (unsigned c = 0; c < kChannels; ++c) {
      const std::int16_t w = Sample(s, c);
      EXPECT_EQ(maximum[c][s], static_cast<std::int16_t>(Cleared(w) | (c == 2 ? 1 : 0))) << s << "/" << c;
      // Marks shown: the word as read.
      EXPECT_EQ(returned[(kScans - 1 - s) * kChannels + (kChannels - 1 - c)], w);
    }
  }
  EXPECT_EQ(minimum[1][2] & 3, 1);
  EXPECT_EQ(stepper.state().fillBack, kColumns - 1) << "wrapped to the ring's last column";
  EXPECT_EQ(stepper.state().fillScan, -static_cast<std::int64_t>(kScans));

  // Emptying the buffer first makes a read visible, since a block loaded for the next calls would
  // change blockStart[0].
  buffer.invalidate();
  std::vector<std::int16_t> before;
  for (unsigned i = 0; i < kChannels; ++i) before.push_back(stepper.NextSample());
  // Backward order is channel 2, 1, 0: the digital rest word, then 0, then 0 with the bit 0 that
  // channel 0 carries even without data.
  EXPECT_EQ(before, (std::vector<std::int16_t>{kRest, 0, 1}));
  EXPECT_EQ(buffer.blockStart[0], kBlockEmpty) << "nothing was read for negative indices";
}

// The expected result before it is packed into words: low and high are values without flags, while
// first and second tell whether a mark of kind 10 or 11 occurred in the column.
struct Column {
  int low[kChannels], high[kChannels];
  bool first[kChannels] = {}, second[kChannels] = {}, marker[kChannels] = {};
};

// The column of scans [from, from + 4) from the samples, by the rules of a column.
Column Expected(unsigned from) {
  Column col;
  for (unsigned c = 0; c < kChannels; ++c) {
    // Each fold starts from a value that can't affect it: all ones for AND, zero for OR, and the
    // ends of the range for minimum and maximum.
    col.low[c] = c == 2 ? -1 : 0x7FFF;
    col.high[c] = c == 2 ? 0 : -0x7FFF;
    // The limit cuts the column at the data's end: from 8 folds scans 8 and 9, and from 12 folds
    // nothing and leaves the result to the rest values below.
    for (unsigned s = from; s < std::min(from + 4, kScans); ++s) {
      const std::int16_t w = Sample(s, c);
      const int v = w >> 2;
      // For a digital channel low keeps the bits set in every scan and high those set in at least
      // one. Scans 4 to 7 hold 20, 57, 30 and 3, giving low 0 and high 63.
      if (c == 2) {
        col.low[c] &= v;
        col.high[c] |= v;
      } else {
        col.low[c] = std::min(col.low[c], v);
        col.high[c] = std::max(col.high[c], v);
      }
      // The pair of bits is compared as a whole, so a mark of kind 11 does not count as kind 10
      // too.
      col.first[c] |= (w & 3) == 2;
      col.second[c] |= (w & 3) == 3;
      col.marker[c] |= s == 2 && c == 1;
    }
    if (from >= kScans) col.low[c] = col.high[c] = c == 2 ? kRest >> 2 : 0;
  }
  return col;
}

void ExpectColumn(const Column& col, unsigned ring, std::vector<std::int16_t>* minimum, std::vector<std::int16_t>* maximum) {
  for (unsigned c = 0; c < kChannels; ++c) {
    SCOPED_TRACE(testing::Message() << "ring column " << ring << " channel " << c);
    // Kind 10 is shown in the minimum entry and kind 11 in the maximum, so a column can carry
    // both. The time marker takes precedence over kind 10 in the minimum.
    int minFlags = col.first[c] ? 2 : 0;
    if (col.marker[c]) minFlags = 1;
    EXPECT_EQ(minimum[c][ring], static_cast<std::int16_t>(col.low[c] * 4 + minFlags));
    EXPECT_EQ(maximum[c][ring], static_cast<std::int16_t>(col.high[c] * 4 + (col.second[c] ? 3 : (c == 2 ? 1 : 0))));
  }
}

TEST_F(Stepper, CompressionFourForwardCombinesColumnsUpToAHalfFullOneAndBeyond) {
  SampleStepper stepper = Make(4, 1);
  stepper.state().readerChannel = kChannels - 1;
  // One call folds a whole column of one channel, so 12 calls give 4 columns; the last covers
  // scans 12 to 15, where there is no data.
  for (unsigned i = 0; i < 4 * kChannels; ++i) stepper.NextSample();
  for (unsigned column = 0; column < 4; ++column) ExpectColumn(Expected(column * 4), column, minimum, maximum);
  EXPECT_EQ(stepper.state().markerStash[0] & 3, 0) << "the column entry before the marker flag";
  // Counts scans stepped over, not scans found: 4 columns of 4 give 16 though the data ends at 10.
  EXPECT_EQ(stepper.state().fillScan, 16);
}

TEST_F(Stepper, CompressionFourBackwardGivesTheSameColumnsInReverse) {
  SampleStepper stepper = Make(4, -1);
  // Starts at the column edge, scan 12, and not at the data's end. From scan 10 the columns would
  // be 6 to 9 and 2 to 5, which do not match the forward ones.
  stepper.state().readerSample = 12 * kChannels;
  stepper.state().readerChannel = 0;
  stepper.state().fillBack = 2;
  for (unsigned i = 0; i < 3 * kChannels; ++i) stepper.NextSample();
  for (unsigned column = 0; column < 3; ++column) ExpectColumn(Expected(column * 4), column, minimum, maximum);
  EXPECT_EQ(stepper.state().readerSample, 0);
}

TEST_F(Stepper, LongOperationsAndPrintingReturnTheColumnValueAndTheMinimumEntry) {
  struct Case {
    int mode;
    unsigned method;
    bool marks;
  } cases[] = {{kStepperLongOperation, kMethodMid, false}, {kStepperLongOperation, kMethodMax, true},
               {kStepperLongOperation, kMethodMin, true}, {kStepperPrinting, kMethodMid, false}};
  // Scans 4 to 7 hold a mark of kind 10 on channel 1 and one of kind 11 on channel 2, and the time
  // marker of scan 2 lies outside them.
  const Column col = Expected(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " method " << c.method);
    SampleStepper stepper = Make(4, 1);
    StepperState& s = stepper.state();
    s.stepperMode = c.mode;
    s.columnMethod = c.method;
    s.eventMarksShown = c.marks;
    s.readerSample = 4 * kChannels;
    s.readerChannel = kChannels - 1;
    std::int16_t words[kChannels];
    for (auto& w : words) w = stepper.NextSample();
    EXPECT_EQ(minimum[0][0], 0x5555) << "no ring is written outside display mode";
    for (unsigned ch = 0; ch < kChannels; ++ch) {
      if (c.mode == kStepperPrinting) {
        // Printing returns the minimum entry with its kind 10 flag whatever eventMarksShown says:
        // channel 1 has low 3, so the word is 3 * 4 + 2 = 14.
        EXPECT_EQ(words[ch], static_cast<std::int16_t>(col.low[ch] * 4 + (col.first[ch] ? 2 : 0)));
        continue;
      }
      // The method's result is in half units, so clearing bit 0 and doubling gives a word with
      // both flag bits free. For the minimum of channel 1 that is 6, then 12, which is value 3.
      int expected = (ColumnValueByMethod(col.low[ch], col.high[ch], c.method) & ~1) * 2;
      if (c.marks && col.first[ch]) expected |= 2;
      // If a column has both kinds, kind 10 wins, except for the maximum method, where kind 11
      // does. Channel 0 gets its bit 0 below unless a mark already took the flags.
      if (c.marks && col.second[ch] && !((expected & 2) && c.method != kMethodMax)) expected |= 3;
      if (ch == 0 && !(expected & 2)) expected |= 1;
      EXPECT_EQ(words[ch], static_cast<std::int16_t>(expected)) << ch;
    }
    if (c.mode == kStepperPrinting) {
      // There is one printerMaximum for all channels, so after the loop it belongs to channel 2:
      // 63 * 4 + 3 = 255. A caller that needs each channel's maximum must take it after each call.
      EXPECT_EQ(s.printerMaximum, static_cast<std::int16_t>(col.high[2] * 4 + 3));
    }
  }
}

TEST_F(Stepper, TheTransformPositionTakesPartInDisplayModeOnly) {
  const std::int16_t spectrum[] = {400, 404, 408, 412};
  SampleStepper stepper = Make(1, 1);
  std::vector<std::int16_t> transformMin(kColumns), transformMax(kColumns);
  StepperState& s = stepper.state();
  s.transformInSlot1 = true;
  s.transform = {spectrum, 2 * kChannels + 2, 4};  // covers the index of scan 2's last channel
  // The transform is a fourth position after the channels and needs its own ring pair at index 3.
  s.rings.minimum.push_back(transformMin.data());
  s.rings.maximum.push_back(transformMax.data());
  EXPECT_EQ(stepper.positions(), 4);
  // The last position is now 3, not 2, so this is the start that makes the first call deliver
  // channel 0.
  s.readerChannel = 3;
  std::vector<std::int16_t> words;
  for (unsigned i = 0; i < 4 * 4; ++i) words.push_back(stepper.NextSample());
  // The last channel's index in scan 0 is 2, below the range that starts at 8. The flags are
  // cleared because marks are not shown.
  EXPECT_EQ(words[3], kNoDataSample & ~3) << "scan 0: outside the transform's range";
  EXPECT_EQ(words[2 * 4 + 3], 400);
  EXPECT_EQ(words[2 * 4 + 2], Sample(2, 2) & ~3) << "the transform shares the last channel's index";
  EXPECT_EQ(words[3 * 4 + 0], (Sample(3, 0) & ~3) | 1);
  EXPECT_EQ(transformMin[2], 400);
  s.stepperMode = kStepperLongOperation;
  EXPECT_EQ(stepper.positions(), 3) << "an export of all channels";
  s.visibleChannelsOnly = true;
  EXPECT_EQ(stepper.positions(), 4);
}

// Columns of many scans fold whole blocks of the file at a time. They must be the columns the
// rules give word by word: each case steps whole columns through files of about three blocks,
// from before the data to past its end, and compares every ring entry and the reader's position
// with a fold of the file's words one at a time (marks of both kinds scattered through the
// data, one of them at a block boundary, and the time marker in the data).
struct BlockCase {
  const char* name;
  unsigned channels;
  // Bit c makes channel c digital: 4 is channel 2 and 2 is channel 1.
  unsigned digitalMask;
  std::int32_t compression;
  unsigned scans, extraWords;  // the data: whole scans, then part of one (an unfinished file)
  int direction;
  std::int64_t fromScan;  // forward: the first scan of the first column; backward: after the last
  unsigned columns;
  bool transform;
  bool smallBlocks;
};

class BlockReduction : public PlaybackFileTest {
 protected:
  // Sample word i of the data: a value with flags, mostly 00 or 01; marks of kind 10 and 11 at
  // some words and at the word that starts the second block of the file.
  static std::int16_t WordAt(std::int64_t i, std::int64_t blockBoundaryWord) {
    // The word depends on its index alone, with the multiplication wrapping at 32 bits, so the
    // expected fold can compute it again without keeping a copy of the data.
    const std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u;
    int flags = (h >> 7) & 1;
    if (h % 997 == 3 || i == blockBoundaryWord) flags = 2;
    if (h % 1009 == 5 || i == blockBoundaryWord + 1) flags = 3;
    // 14 bits less 8192 give -8192 to 8191, so value * 4 + flags runs from -32768 to 32767 and
    // just fits a word.
    const int value = static_cast<int>((h >> 13) % 16384) - 8192;
    return static_cast<std::int16_t>(value * 4 + flags);
  }
};

TEST_F(BlockReduction, ColumnsMatchTheWordByWordFoldAcrossBlocksFileEndsAndOddChannelCounts) {
  // The first case runs from scan -1500 to 7500 over 6000 scans, so it has columns before, across
  // and past the data. The last stays inside it: 40 columns of 9 scans cover scans 0 to 359.
  const BlockCase cases[] = {
      {"8 channels forward through every block and past both ends", 8, 0, 1000, 6000, 0, 1, -1500, 9, false, false},
      {"3 channels, one digital, an unfinished file ending in a scan", 3, 4, 777, 15000, 2, 1, -400, 21, false, false},
      {"7 channels backward from past the end to before the start", 7, 2, 2049, 6500, 0, -1, 6800, 8, false, false},
      {"1 channel forward, columns straddling the blocks", 1, 0, 5000, 45000, 0, 1, -2500, 11, false, false},
      {"5 channels and the transform position forward", 5, 0, 300, 9000, 0, 1, -150, 32, true, false},
      {"5 channels and the transform position backward", 5, 1, 300, 9000, 3, -1, 9250, 32, true, false},
      {"3 channels in small blocks backward", 3, 0, 100, 15000, 1, -1, 15050, 152, false, true},
      {"11 channels forward, a column shorter than a run of lanes", 11, 0, 9, 4000, 0, 1, 0, 40, false, false},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned N = c.channels;
    const std::int64_t total = std::int64_t{c.scans} * N + c.extraWords;
    const std::int64_t dataWords = std::int64_t{c.scans} * N;  // a half-written scan is not data yet
    Fixture f;
    f.channels = N;
    f.unfinished = c.extraWords != 0;
    f.channelRecords.clear();
    for (unsigned ch = 0; ch < N; ++ch) {
      f.channelRecords.push_back({0.1, static_cast<std::uint8_t>(ch + 1), 0,
                                  static_cast<std::uint16_t>((c.digitalMask >> ch) & 1 ? 0x6000 : 0)});
    }
    const std::int64_t dataStart = 112 + 36 * 29;
    // Here dataStart is 112 + 1044 = 1156, an even number, so no word is split between two blocks.
    // The check of file.dataStart below matters because the boundary marks would otherwise sit at
    // the wrong word.
    const std::int64_t boundary = (kLargeBlockBytes - dataStart) / 2;  // the second block's first word
    for (std::int64_t i = 0; i < total; ++i) f.samples.push_back(WordAt(i, boundary));
    WriteFixture("BLOCK.KVR", f);
    OpenFileState file;
    ASSERT_EQ(OpenFileLayer(file, "BLOCK.KVR"), 0) << LastBox();
    ASSERT_EQ(static_cast<std::int64_t>(file.dataStart), dataStart);
    ASSERT_EQ(static_cast<std::int64_t>((file.endOfData - file.dataStart) / 2), dataWords);

    SampleBlockBuffer buffer;
    buffer.setSmallBlocks(c.smallBlocks);
    SampleStepper stepper(file, buffer);
    StepperState& s = stepper.state();
    const unsigned P = N + (c.transform ? 1 : 0);
    // The two spare columns keep the fill from wrapping onto a column that is compared below.
    const std::uint32_t ringColumns = c.columns + 2;
    std::vector<std::vector<std::int16_t>> minimum(P, std::vector<std::int16_t>(ringColumns, 0x5555)), maximum = minimum;
    for (unsigned p = 0; p < P; ++p) {
      s.rings.minimum.push_back(minimum[p].data());
      s.rings.maximum.push_back(maximum[p].data());
    }
    s.rings.columns = ringColumns;
    const std::int16_t rest = static_cast<std::int16_t>(0x2468 & ~3);
    // Analog channels get the rest word too, yet the fold below expects 0 for them: it must show
    // up on digital channels alone.
    for (unsigned ch = 0; ch < N; ++ch) stepper.setRestWord(ch, rest);
    s.compression = c.compression;
    s.scrollDirection = c.direction;
    s.timeMarkerOn = true;
    // 1 % N picks channel 1, or channel 0 if there is just one. With 8 channels and 6000 scans the
    // marker is at word 3000 * 8 + 1 = 24001.
    s.markerSample = std::int64_t{c.scans / 2} * N + 1 % N;
    // The transform's values cover the middle third of the data, one per scan.
    std::vector<std::int16_t> transformValues;
    for (unsigned i = 0; i < c.scans / 3; ++i) transformValues.push_back(static_cast<std::int16_t>(i * 4 + (i % 3)));
    if (c.transform) {
      s.transformInSlot1 = true;
      // The range is counted in sample words, with N words to a value: 9000 scans of 5 channels
      // give first 15000 and count 15000 for 3000 values.
      s.transform = {transformValues.data(), std::int64_t{c.scans / 3} * N, static_cast<std::int64_t>(transformValues.size()) * N, N};
    }
    s.readerSample = c.fromScan * N;
    s.readerChannel = c.direction > 0 ? static_cast<int>(P) - 1 : 0;
    s.fillFront = 0;
    s.fillBack = c.columns - 1;
    for (unsigned i = 0; i < c.columns * P; ++i) stepper.NextSample();

    // The word-by-word fold of ring column `col` (scans [first, first + K)), position by position.
    for (unsigned col = 0; col < c.columns; ++col) {
      // Both directions leave the earliest scans in ring column 0, since the backward fill starts
      // at the last column. With 7 channels, column 7 starts at 6800 - 2049 = 4751.
      const std::int64_t first = c.direction > 0 ? c.fromScan + std::int64_t{col} * c.compression
                                                 : c.fromScan - std::int64_t{c.columns - col} * c.compression;
      for (unsigned p = 0; p < P; ++p) {
        SCOPED_TRACE(testing::Message() << "column " << col << " position " << p);
        const bool digital = p < N && ((c.digitalMask >> p) & 1);
        int low = digital ? -1 : 0x7FFF, high = digital ? 0 : -0x7FFF;
        bool any = false, firstKind = false, secondKind = false, marker = false;
        const auto fold = [&](std::int16_t w) {
          const int v = w >> 2;
          low = digital ? (low & v) : std::min(low, v);
          high = digital ? (high | v) : std::max(high, v);
          firstKind |= (w & 3) == 2;
          secondKind |= (w & 3) == 3;
        };
        for (std::int64_t scan = first; scan < first + c.compression; ++scan) {
          if (p < N) {
            const std::int64_t i = scan * N + p;
            if (i < 0 || i >= dataWords) continue;
            fold(WordAt(i, boundary));
            marker |= i == s.markerSample;
          } else {
            const std::int64_t i = scan * N + N - 1;  // the transform shares the last channel's index
            if (i < s.transform.first || i >= s.transform.first + s.transform.count) continue;
            // The position reads the last channel's index, so the division drops the channel part:
            // word 15004 with first 15000 and N 5 gives value 0, and word 15009 gives value 1.
            fold(transformValues[static_cast<std::size_t>((i - s.transform.first) / N)]);
          }
          any = true;
        }
        // A column without a single word in range is folded from one fill word, so its flags go
        // through the same rules. A column partly in range takes nothing from the scans outside.
        if (!any) fold(p == N ? kNoDataSample : digital ? rest : std::int16_t{0});
        const std::int16_t expectedMin =
            static_cast<std::int16_t>(marker ? (low * 4) | 1 : (low * 4) | (firstKind ? 2 : 0));
        const std::int16_t expectedMax =
            static_cast<std::int16_t>((high * 4) | (secondKind ? 3 : digital ? 1 : 0));
        ASSERT_EQ(minimum[p][col], expectedMin);
        ASSERT_EQ(maximum[p][col], expectedMax);
      }
    }
    // The reader moves by whole columns even outside the data: the first case ends at scan -1500 +
    // 9 * 1000 = 7500, past the last scan, and is back on its starting position.
    const std::int64_t endScan = c.fromScan + c.direction * std::int64_t{c.columns} * c.compression;
    EXPECT_EQ(s.readerSample, endScan * N);
    EXPECT_EQ(s.readerChannel, c.direction > 0 ? static_cast<int>(P) - 1 : 0);
    EXPECT_EQ(s.fillScan, c.direction * std::int64_t{c.columns} * c.compression);
  }
}

TEST(StepperValues, ReadoutsTakeTheMethodsCombinationAndWrapTheColumnOnce) {
  std::int16_t low[4] = {4 * 10, 4 * -3, 0, 4 * 7}, high[4] = {4 * 20, 4 * 5, 0, 4 * 9};
  RingTarget rings;
  rings.minimum = {low};
  rings.maximum = {high};
  rings.columns = 4;
  // Column -1 wraps to 3 and column 4 to 0. Adding 0x100 to the channel reads the minimum alone
  // and 0x200 the maximum, whatever the method.
  EXPECT_EQ(GetDisplayedValue(rings, 0, -1, 1, 29, false, 4, kMethodMid), (7 + 9) >> 1);
  EXPECT_EQ(GetDisplayedValue(rings, 0x100, 4, 1, 29, false, 4, kMethodMid), 10);
  EXPECT_EQ(GetDisplayedValue(rings, 0x200, 1, 1, 29, false, 4, kMethodMid), 5);
  EXPECT_EQ(GetDisplayedValue(rings, 0, 1, 1, 29, false, 1, kMethodMax), -3) << "compression 1: the minimum";
  EXPECT_EQ(GetDisplayedValue(rings, 0, 1, 1, 29, false, 4, kMethodMax), 5);
  EXPECT_EQ(GetDisplayedValue(rings, 5, 0, 1, 29, false, 4, kMethodMid), 0) << "no such channel";
  // These results are in half units: 3 + 9 = 12 for the sum and 2 * 3 = 6 for the minimum.
  EXPECT_EQ(ColumnValueByMethod(3, 9, kMethodMxMn), 12);
  EXPECT_EQ(ColumnValueByMethod(3, 9, kMethodMin), 6);
  EXPECT_EQ(BaselineValue(100, false, 4), -50);
  // The shift rounds down: 100 - 4096 - 1 is -3997, halved to -1999, so the baseline is 1999.
  EXPECT_EQ(BaselineValue(100, true, 4), -((100 - 0x1000 - 1) >> 1));
  // At compression 4, 1000 needs exactly the 250 columns and fits, while 1004 needs 251. The last
  // two calls are refused for their first argument, as 10 would fit easily.
  EXPECT_TRUE(FileFitsScreen(2, 4, 1, 1000, 250));
  EXPECT_FALSE(FileFitsScreen(2, 4, 1, 1004, 250));
  EXPECT_FALSE(FileFitsScreen(0, 4, 1, 10, 250));
  EXPECT_FALSE(FileFitsScreen(8, 4, 1, 10, 250));
}

}  // namespace
}  // namespace kx::pb::test
