// Copies and exports of card recordings: records and words rescaled by the count range,
// per-channel names and the input-file filter.
#include "playback/card/card_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kx::pb::card {
namespace {

TEST(CardCopy, ARecordIsRescaledToTheOrdinaryFullScale) {
  ChannelRecord r{};
  r.calSlope = 0.001;
  r.displayScale = 2.0f;
  r.displayOffset = 0.4f;
  const ChannelRecord quarter = ScaledChannelRecord(r, 8192);
  EXPECT_DOUBLE_EQ(quarter.calSlope, 0.004);  // four times its slope
  EXPECT_FLOAT_EQ(quarter.displayScale, 8.0f);
  EXPECT_FLOAT_EQ(quarter.displayOffset, 0.1f);
  r.displayScale = 0.2f;  // 0.8 after scaling: held at 1.0
  r.displayOffset = 3.0f;  // 0.75 after scaling: held at 0.5
  const ChannelRecord held = ScaledChannelRecord(r, 8192);
  EXPECT_FLOAT_EQ(held.displayScale, 1.0f);
  EXPECT_FLOAT_EQ(held.displayOffset, 0.5f);
}

TEST(CardCopy, BinaryCopyWordsAreRescaledWithTheirFlags) {
  struct Case {
    std::uint16_t word, range, expected;
  };
  const std::vector<Case> cases = {
      {0x1234, 0x8000, 0x1234},  // unscaled: every word as it was
      {0x8003, 0x8000, 0x8003},
      {0x0404, 0x4000, 0x0200},  // 0x404 x 0x4000 >> 15 = 0x202, bits 0-1 from the word: 0x200
      {0x0006, 0x4000, 0x0002},  // 4 x 0x4000 = 0x10000: 2 after the shift, its bits 0-1 the flags 10
      {0x0004, 0x5000, 0x0004},  // 4 x 0x5000 = 0x14000: 2, bit 14 set goes to bit 2: 6, flags 00: 4
      {0x0008, 0x4800, 0x0004},  // 8 x 0x4800 = 0x24000: 4 with bit 2 set already; ORed, not added
      {0x7FFD, 0xFFFF, 0x7FFD},  // beyond the range: 0x7FFC with the word's flags
      {0x8002, 0xFFFF, 0x8002},  // below it: 0x8000 with the word's flags
      {0x8001, 0x9000, 0x8001},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<std::uint16_t>(RescaleCardWord(static_cast<std::int16_t>(c.word), c.range)), c.expected)
        << std::hex << c.word << " range " << c.range;
  }
}

TEST(CardCopy, PerChannelNamesKeepTheWholeBase) {
  EXPECT_EQ(CardChannelOutputName("TEST.DAT", 0), "TESTx01.DAT");
  EXPECT_EQ(CardChannelOutputName("TEST.DAT", 1), "TESTx02.DAT");
  EXPECT_EQ(CardChannelOutputName("RECORDING1.DAT", 0), "RECORDING1x01.DAT");
  EXPECT_EQ(CardChannelOutputName("dir.v2/RUN", 11), "dir.v2/RUNx12");
  EXPECT_EQ(CardChannelOutputName("A.B", 122), "A123.B");
  EXPECT_EQ(CardChannelOutputName("A.B", 204), "A205.B");
}

TEST(CardCopy, InputFilesOfferBothDataExtensions) {
  struct Case {
    const char* ext;
    const char* description;
    const char* pattern;
  };
  const std::vector<Case> cases = {
      {"KVR", "Input Files (*.KVR;*.KVD)", "*.KVR;*.KVD"},
      {"KVD", "Input Files (*.KVD;*.KVR)", "*.KVD;*.KVR"},
      {"kvd", "Input Files (*.kvd;*.kvr)", "*.kvd;*.kvr"},
  };
  for (const Case& c : cases) {
    const auto f = CardInputFilter(c.ext);
    ASSERT_TRUE(f) << c.ext;
    EXPECT_EQ(f->description, c.description);
    EXPECT_EQ(f->pattern, c.pattern);
  }
  EXPECT_FALSE(CardInputFilter("DAT"));
  EXPECT_FALSE(CardInputFilter(""));
}

}  // namespace
}  // namespace kx::pb::card
