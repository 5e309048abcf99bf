// Modbus ASCII family: linearisation tables, the stream parser's checks and the scans it stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "stream/modbus_ascii_text.h"
#include "stream/modbus_control.h"
#include "stream/modbus_tables.h"
#include "stream/tests/support/decoder_rig.h"

namespace kx::stream::testing {
namespace {

// The linearisation written out from the tables, as the module maker describes it.
int32_t Expected(int64_t reading, int64_t reference, uint32_t t) {
  const ModbusTables& tab = ModbusLinearisationTables();
  // The clamp to 16383 keeps the row index at most 255, so the upper neighbour read below is at
  // most row 256, the last one the table tests check.
  const int64_t r = std::clamp<int64_t>(reference, 0, 16383);
  const auto& a0 = tab.a[r / 64];
  const auto& a1 = tab.a[r / 64 + 1];
  // The correction runs between two A rows 64 reference counts apart. Reference 32 with type 1
  // lies halfway between -913 and -896: 17 * 32 / 64 = 8.5, floored to 8, gives -905. Floor also
  // rounds down where a column falls, while integer division would round towards zero.
  const int64_t v = reading + a0[t] + static_cast<int64_t>(std::floor(
                                          double(a1[t] - a0[t]) * double(r % 64) / 64.0));
  // The limit applies to the corrected value, not to the raw reading: with type 1 and reference 0
  // a reading needs 0x4000 + 913 to reach it.
  if (v >= 0x4000) return tab.l[t];
  // A negative corrected value would otherwise index before row 0 of B.
  const int64_t vc = std::max<int64_t>(v, 0);
  const int32_t b0 = tab.b[vc / 128][t];
  // B has no row 128, so the last segment, from 127 * 128 up to 0x4000, runs towards the type's
  // limit in L.
  const int32_t b1 = vc / 128 + 1 < 128 ? tab.b[vc / 128 + 1][t] : tab.l[t];
  // Corrected value 200 with type 1 is 72 counts into row 1: 164 + floor(163 * 72 / 128) = 164 +
  // 91 = 255.
  return b0 + static_cast<int32_t>(std::floor(double(b1 - b0) * double(vc % 128) / 128.0));
}

TEST(ModbusTables, HoldThePublishedRows) {
  const ModbusTables& t = ModbusLinearisationTables();
  EXPECT_EQ(t.l, (ModbusTableRow{4528, 16383, 16383, 16383, 6914, 6125, 6839, 15569}));
  EXPECT_EQ(t.a[0], (ModbusTableRow{0, -913, -797, -619, -74, -77, -596, -416}));
  EXPECT_EQ(t.a[1], (ModbusTableRow{0, -896, -782, -608, -73, -76, -585, -408}));
  EXPECT_EQ(t.a[256], (ModbusTableRow{58, 4398, 3532, 2667, 481, 472, 3044, 1938}));
  EXPECT_EQ(t.b[0], (ModbusTableRow{622, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t.b[1], (ModbusTableRow{713, 164, 145, 130, 251, 221, 171, 179}));
  EXPECT_EQ(t.b[2], (ModbusTableRow{992, 327, 289, 260, 460, 409, 339, 354}));
  // Row 256 counts as known because it is published; rows 2 of A and 3 of B are filled in between
  // published ones.
  EXPECT_TRUE(ModbusTableARowKnown(256));
  EXPECT_FALSE(ModbusTableARowKnown(2));
  EXPECT_FALSE(ModbusTableBRowKnown(3));
  // Rows not published lie between their neighbours, so the output never jumps.
  for (uint32_t k = 1; k < kModbusTableBRows; ++k) {
    // Column 0 is left out of this check; the others must not fall from one row to the next.
    for (uint32_t c = 1; c < kModbusSensorTypes; ++c) EXPECT_GE(t.b[k][c], t.b[k - 1][c]);
  }
}

TEST(ModbusTables, LinearisationAndItsClamps) {
  struct Case {
    const char* name;
    int64_t reading, reference;
    uint32_t type;
    int32_t expected;
  };
  const ModbusTables& t = ModbusLinearisationTables();
  // Cases whose result can be read from a published row name that row, so they do not lean on
  // Expected. With type 4 and reference 0 the correction is -74: a reading of 0x3FFF + 74 is
  // corrected to 16383, the last value that is still interpolated. Expected does not clamp the
  // type, so the last row passes it 7 where the function gets 15.
  const Case cases[] = {
      {"zero reading type 0 gives B row 0", 0, 0, 0, 622},
      {"interpolated in A and B", 300, 100, 1, Expected(300, 100, 1)},
      {"corrected 0x4000 gives L", 0x4000 + 913, 0, 1, t.l[1]},
      {"corrected above 0x4000 gives L", 30000, 5000, 4, t.l[4]},
      {"just below 0x4000 runs towards L", 0x3FFF + 74, 0, 4, Expected(0x3FFF + 74, 0, 4)},
      {"negative corrected reading is taken as 0", 10, 0, 1, t.b[0][1]},
      {"reference below 0 taken as 0", 500, -40, 2, Expected(500, 0, 2)},
      {"reference at 0x4000 and above taken as 16383", 500, 0x7FFF, 6, Expected(500, 16383, 6)},
      {"type above 7 taken as 7", 700, 200, 15, Expected(700, 200, 7)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ModbusLinearise(c.reading, c.reference, c.type), c.expected) << c.name;
  }
}

// The low byte holds the module count less one and the high byte the first address less one:
// 0x0002 is three modules from address 1. For 0xF00E, 0xF1 plus 14 ends exactly at 0xFF.
TEST(ModbusRange, HoldsAtMost32ModulesWithinTwoHexDigits) {
  ASSERT_TRUE(ModbusRangeFrom(0x0002).has_value());
  EXPECT_EQ(ModbusRangeFrom(0x0002)->first, 1u);
  EXPECT_EQ(ModbusRangeFrom(0x0002)->count, 3u);
  EXPECT_EQ(ModbusRangeFrom(0x041F)->count, 32u);
  EXPECT_FALSE(ModbusRangeFrom(0x0020).has_value());  // 33 modules
  EXPECT_FALSE(ModbusRangeFrom(0x00FF).has_value());  // 256 modules
  EXPECT_TRUE(ModbusRangeFrom(0xF00E).has_value());   // 0xF1 .. 0xFF
  EXPECT_FALSE(ModbusRangeFrom(0xF00F).has_value());  // would reach address 0x100
}

// Three modules at addresses 1-3: module 0 streams channels 0, 2, 5; module 1 none; module 2
// channels 1 and 7.
struct ModbusRig : DecoderRig {
  // Bits stand for channels: 0x25 sets 0, 2 and 5, and 0x82 sets 1 and 7. That makes five columns,
  // so each stored scan moves writeIndex by 5.
  static constexpr uint8_t kMasks[3] = {0x25, 0x00, 0x82};

  explicit ModbusRig(uint16_t averaging = 1) {
    attach('d', 5, {}, averaging);
    view().sampleFlagMask = 3;
    for (uint32_t m = 0; m < 3; ++m) ModbusBytes(view(), kModbusEnableMaskOffset)[m] = kMasks[m];
    for (uint32_t m = 0; m < 3; ++m) {
      // A channel's type depends on its module too, so a mix-up of modules shows in the output:
      // channel 1 of module 2 is type 3, and its channel 7 is type (2 + 7) % 8 = 1.
      for (uint32_t k = 0; k < 8; ++k) ModbusTypeBytes(view(), m)[k] = static_cast<uint8_t>((m + k) % 8);
      ModbusKindBytes(view())[m] = 1;
    }
    // The frame lengths come after configure, because the kinds it takes decide how many words a
    // module may have. Each length is the enabled channels plus one reference word: 3 + 1 and 2 +
    // 1. Module 1 streams nothing and gets none.
    decoder.modbus().configure(*ModbusRangeFrom(0x0002), ModbusKindBytes(view()));
    decoder.modbus().setFrameWords(0, 4);
    decoder.modbus().setFrameWords(2, 3);
    decoder.resetForRun(view());
  }
  // One frame: the words (channels then reference), the sequence byte.
  static std::string Frame(uint8_t address, const std::vector<uint16_t>& words, uint8_t seq) {
    // Function 14, then the byte count, which covers the words but not the sequence byte: four
    // words give 08.
    std::string text = "14" + Hex2(static_cast<uint8_t>(2 * words.size()));
    for (uint16_t w : words) text += Hex4(w);
    return ModbusAsciiFrame(address, text + Hex2(seq));
  }
  void feedText(const std::string& s) { feed(std::vector<uint8_t>(s.begin(), s.end())); }
  // A round of both streaming modules.
  void round(const std::vector<uint16_t>& m0, const std::vector<uint16_t>& m2, uint8_t seq) {
    feedText(Frame(1, m0, seq) + Frame(3, m2, seq));
  }
};

// With an averaging of 2 the first round must store nothing. Readings and references are averaged
// first and linearised afterwards; the curve is not straight, so the other order could give other
// values.
TEST(ModbusStream, ScansAreTheLinearisedAveragesOfEveryModule) {
  ModbusRig rig(2);
  rig.round({1000, 2000, 3000, 4000}, {500, 9000, 1200}, 1);
  EXPECT_EQ(rig.view().writeIndex, 0);
  rig.round({1010, 2020, 3030, 4100}, {700, 9100, 1400}, 2);
  ASSERT_EQ(rig.view().writeIndex, 5);
  // Averages: module 0 (1005, 2010, 3015; reference 4050), module 2 (600, 9050; ref 1300).
  const int32_t out[5] = {Expected(1005, 4050, 0), Expected(2010, 4050, 2),
                          Expected(3015, 4050, 5), Expected(600, 1300, 3),
                          Expected(9050, 1300, (2 + 7) % 8)};
  for (uint32_t i = 0; i < 5; ++i) {
    // A stored sample is the output doubled, with its two low bits cleared for the flags;
    // lastOutput keeps the doubled value without that mask.
    EXPECT_EQ(rig.sample(i), static_cast<int16_t>((out[i] << 1) & ~3)) << i;
    EXPECT_EQ(rig.decoder.modbus().lastOutput(i), static_cast<int16_t>(out[i] << 1)) << i;
  }
  EXPECT_EQ(rig.view().gapCount, 0u);
}

TEST(ModbusStream, AStreamReadingAt0x4000GivesTheTypesLimit) {
  ModbusRig rig;
  // Both references are 0, so row 0 of A applies. Type 2 gives 17384 - 797 = 16587 and type 1
  // gives 17384 - 913 = 16471, both still at or above 16384 after the correction.
  rig.round({0x7000, 0x4000 + 1000, 200, 0}, {0x3F00, 0x4000 + 1000, 0}, 1);
  ASSERT_EQ(rig.view().writeIndex, 5);
  const ModbusTables& t = ModbusLinearisationTables();
  // No mask is needed here: 4528 * 2 = 9056 has its two low bits clear already.
  EXPECT_EQ(rig.sample(0), static_cast<int16_t>(t.l[0] << 1));
  EXPECT_EQ(rig.sample(1), static_cast<int16_t>((t.l[2] << 1) & ~3));
  EXPECT_EQ(rig.sample(4), static_cast<int16_t>((t.l[1] << 1) & ~3));
}

TEST(ModbusStream, AWrongLrcClearsTheAveragesAndFlagsTheNextScan) {
  ModbusRig rig(2);
  rig.round({100, 100, 100, 100}, {100, 100, 100}, 1);
  std::string bad = ModbusRig::Frame(1, {9000, 9000, 9000, 9000}, 2);
  // The third character from the end is the last LRC digit, ahead of CR and LF. Swapping it for
  // another valid hex digit makes the checksum alone wrong.
  bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
  rig.feedText(bad);
  rig.feedText(ModbusRig::Frame(3, {100, 100, 100}, 2));
  EXPECT_EQ(rig.view().writeIndex, 0);  // the averaging period started again
  rig.round({1000, 2000, 3000, 4000}, {500, 9000, 1200}, 3);
  rig.round({1000, 2000, 3000, 4000}, {500, 9000, 1200}, 4);
  ASSERT_EQ(rig.view().writeIndex, 5);
  EXPECT_EQ(rig.sample(0) & 3, 2);
  // Exactly 1000 shows that neither the 100 received before the bad frame nor its own 9000 went
  // into the average.
  EXPECT_EQ(rig.sample(0) & ~3, (Expected(1000, 4000, 0) << 1) & ~3);
  rig.round({1000, 2000, 3000, 4000}, {500, 9000, 1200}, 5);
  rig.round({1000, 2000, 3000, 4000}, {500, 9000, 1200}, 6);
  // The flag belongs to one scan: the next one, which starts at sample 5, is clear again.
  EXPECT_EQ(rig.sample(5) & 3, 0);
}

TEST(ModbusStream, ASequenceSkipCountsAGapOnceColumnsAreProduced) {
  ModbusRig rig;
  rig.round({1, 2, 3, 4}, {1, 2, 3}, 1);
  rig.round({1, 2, 3, 4}, {1, 2, 3}, 3);  // nothing produced yet: no gap
  EXPECT_EQ(rig.view().gapCount, 0u);
  rig.view().columnsProduced = 10;
  rig.round({1, 2, 3, 4}, {1, 2, 3}, 4);
  EXPECT_EQ(rig.view().gapCount, 0u);
  // Module 0 jumps from sequence 4 to 6 while module 2 goes on to 5, so sequences are followed per
  // module and just one gap is counted.
  rig.feedText(ModbusRig::Frame(1, {1, 2, 3, 4}, 6) + ModbusRig::Frame(3, {1, 2, 3}, 5));
  EXPECT_EQ(rig.view().gapCount, 1u);
  EXPECT_EQ(rig.sample(15) & 3, 2);  // the scan of that round carries the gap flag
  EXPECT_EQ(rig.sample(20) & 3, 0);
}

// A frame that never reaches the parser whole (its ':' lost on the line, so all of it is passed
// over while a frame start is awaited) leaves its module one frame short in the scan that the
// stream completes later: every module's channels are still the average of that module's own
// frames, never a sum of two readings divided as one.
TEST(ModbusStream, AModuleThatLostAFrameIsAveragedOverTheFramesItSent) {
  struct Case {
    const char* name;
    uint16_t averaging;
    uint32_t lostModule;   // 0 or 2: whose frame of the first round is lost
  };
  const Case cases[] = {
      {"first module, averaging 1", 1, 0},
      {"last module, averaging 1", 1, 2},
      {"first module, averaging 2", 2, 0},
  };
  const std::vector<uint16_t> m0[3] = {{1000, 2000, 3000, 4000}, {1200, 2200, 3200, 4200}, {1400, 2400, 3400, 4400}};
  const std::vector<uint16_t> m2[3] = {{500, 9000, 1200}, {700, 9200, 1400}, {900, 9400, 1600}};
  for (const Case& c : cases) {
    ModbusRig rig(c.averaging);
    // Sequence gaps are counted only once columns have been produced, and the gap count is checked
    // at the end.
    rig.view().columnsProduced = 1;
    std::vector<uint16_t> sum0(4, 0), sum2(3, 0);
    uint32_t frames0 = 0, frames2 = 0;
    // The loop ends with the round that stores the first scan. The sums and frame counts kept
    // beside it follow what was really sent, so the expected averages do not assume which round
    // that is. If module 0 loses its first frame and the second round stores the scan, module 0
    // expects 1200 / 1 and module 2 expects (500 + 700) / 2 = 600.
    for (uint8_t round = 0; rig.view().writeIndex == 0 && round < 3; ++round) {
      std::string f0 = ModbusRig::Frame(1, m0[round], static_cast<uint8_t>(round + 1));
      std::string f2 = ModbusRig::Frame(3, m2[round], static_cast<uint8_t>(round + 1));
      const bool lose = round == 0;
      if (lose && c.lostModule == 0) f0[0] = ';';
      if (lose && c.lostModule == 2) f2[0] = ';';
      rig.feedText(f0);
      if (!(lose && c.lostModule == 0)) {
        for (int i = 0; i < 4; ++i) sum0[i] = static_cast<uint16_t>(sum0[i] + m0[round][i]);
        ++frames0;
      }
      rig.feedText(f2);
      if (!(lose && c.lostModule == 2)) {
        for (int i = 0; i < 3; ++i) sum2[i] = static_cast<uint16_t>(sum2[i] + m2[round][i]);
        ++frames2;
      }
    }
    ASSERT_EQ(rig.view().writeIndex, 5) << c.name;
    const int64_t ref0 = sum0[3] / frames0, ref2 = sum2[2] / frames2;
    const int32_t out[5] = {Expected(sum0[0] / frames0, ref0, 0), Expected(sum0[1] / frames0, ref0, 2),
                            Expected(sum0[2] / frames0, ref0, 5), Expected(sum2[0] / frames2, ref2, 3),
                            Expected(sum2[1] / frames2, ref2, 1)};
    for (uint32_t i = 0; i < 5; ++i) {
      // The flag bits are masked off because only the averages are compared here; the gap is
      // checked by its count.
      EXPECT_EQ(rig.sample(i) & ~3, (out[i] << 1) & ~3) << c.name << ", sample " << i;
    }
    EXPECT_EQ(rig.view().gapCount, 1u) << c.name << ": the lost frame is told by the module's next sequence";
  }
}

TEST(ModbusStream, BrokenFramesAreDroppedAndFlagged) {
  struct Case {
    const char* name;
    std::string frame;
  };
  const std::string good = ModbusRig::Frame(1, {1, 2, 3, 4}, 1);
  std::string nonHex = good;
  // Index 9 is inside the first data word: the colon, address, function and byte count take up
  // indexes 0 to 6.
  nonHex[9] = 'g';
  const Case cases[] = {
      {"address beyond the range", ModbusRig::Frame(4, {1, 2, 3, 4}, 1)},
      {"address below the range", ModbusRig::Frame(0, {1, 2, 3, 4}, 1)},
      {"address far outside the range", ModbusRig::Frame(0xFF, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1)},
      {"wrong function", ModbusAsciiFrame(1, "1508000100020003000401")},
      {"byte count of another plan", ModbusRig::Frame(1, {1, 2, 3}, 1)},
      {"no hex digit", nonHex},
  };
  for (const Case& c : cases) {
    ModbusRig rig;
    // A good frame of module 0 goes first, so that a broken frame which failed to clear it would
    // let module 2's frame below complete a scan.
    rig.feedText(ModbusRig::Frame(1, {5000, 5000, 5000, 5000}, 1));
    rig.feedText(c.frame);
    EXPECT_EQ(rig.decoder.modbus().frameCount(), 0u) << c.name;
    rig.feedText(ModbusRig::Frame(3, {1, 2, 3}, 1));
    EXPECT_EQ(rig.view().writeIndex, 0) << c.name;  // module 1's frame was cleared
    rig.round({1000, 2000, 3000, 4000}, {500, 9000, 1200}, 2);
    ASSERT_EQ(rig.view().writeIndex, 5) << c.name;
    // The value comes from 1000 alone, not from the 5000 that was cleared, and the 2 is the gap
    // flag.
    EXPECT_EQ(rig.sample(0), static_cast<int16_t>(((Expected(1000, 4000, 0) << 1) & ~3) | 2))
        << c.name;
  }
}

TEST(ModbusStream, AColonRestartsAFrameAndCrLfBetweenFramesIsIgnored) {
  ModbusRig rig;
  // Twelve characters end inside the second data word, so the new colon arrives in the middle of a
  // frame.
  const std::string cut = ModbusRig::Frame(1, {9, 9, 9, 9}, 7).substr(0, 12);
  rig.feedText(cut + ModbusRig::Frame(1, {1000, 2000, 3000, 4000}, 1) + "\r\n\r\n" +
               ModbusRig::Frame(3, {500, 9000, 1200}, 1));
  ASSERT_EQ(rig.view().writeIndex, 5);
  // No flag bit is expected: a frame given up for a new colon does not mark the scan, and its
  // readings of 9 leave no trace.
  EXPECT_EQ(rig.sample(0), static_cast<int16_t>((Expected(1000, 4000, 0) << 1) & ~3));
}

TEST(ModbusStream, AKindZeroModuleHoldsFourChannels) {
  ModbusRig rig;
  ModbusKindBytes(rig.view())[0] = 0;
  // The rig configured the parser with kind 1, so the changed kind has to be handed over again.
  rig.decoder.modbus().configure(*ModbusRangeFrom(0x0002), ModbusKindBytes(rig.view()));
  rig.decoder.modbus().setFrameWords(0, 6);
  // Four channels and the reference make five words at most. A length of 6 is refused and leaves
  // the module with 0, not with the rig's earlier 4.
  EXPECT_EQ(rig.decoder.modbus().frameWords(0), 0u);
  rig.decoder.modbus().setFrameWords(0, 5);
  EXPECT_EQ(rig.decoder.modbus().frameWords(0), 5u);
}

}  // namespace
}  // namespace kx::stream::testing
