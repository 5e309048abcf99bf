// The text family's throughput rule of kx_list_length in the serial build: a longer scan list
// raises the rate divisor so that channels x rate stays within 10000 samples per second (11000
// with 11 channels), re-chooses the divisor pair for the rate in use, and a stale rate above the
// limit is cut to limit / n. Checked through the export of a loaded copy, the instance's block
// set up as a text-family open leaves it.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/link/family_flags.h"
#include "driver/tests/support/driver_test_support.h"

namespace kx::drv::test {
namespace {

struct RateFields {
  uint32_t rateDivisor;
  uint32_t multiplier;   // rateMultiplierOut
  uint32_t pair;         // rateMultiplierPair
  double achieved;
  int32_t burstDivisor;
};

struct Case {
  const char* what;
  uint8_t code;
  uint32_t n;
  RateFields before;
  RateFields after;
};

const Case kCases[] = {
    // Short lists at the default rate are within the limit: nothing changes.
    {"1 channel", '1', 1, {320, 1, 400, 1000.0, 1}, {320, 1, 400, 1000.0, 1}},
    {"4 channels", '7', 4, {320, 1, 400, 1000.0, 1}, {320, 1, 400, 1000.0, 1}},
    {"empty list", '1', 0, {75, 1, 75, 10000.0, 1}, {75, 1, 75, 10000.0, 1}},
    // 11 channels may take 11000 per second: the divisor rises to 750 (1000 scans per second).
    {"11 channels", '1', 11, {320, 1, 400, 1000.0, 1}, {750, 1, 750, 1000.0, 1}},
    // 17 channels: divisor 1275 = 750000 x 17 / 10000, i.e. 588.2 scans per second.
    {"17 channels", '1', 17, {320, 1, 400, 1000.0, 1}, {1275, 1, 1275, 750000.0 / 1275, 1}},
    // The full rate of one channel becomes 2500 scans per second with four.
    {"4 channels at full rate", '1', 4, {75, 1, 75, 10000.0, 1}, {300, 1, 300, 2500.0, 1}},
    {"7 channels at full rate", '1', 7, {75, 1, 75, 10000.0, 1}, {525, 1, 525, 750000.0 / 525, 1}},
    // A slow rate is kept and re-expressed over the larger divisor.
    {"4 channels at 100/s", '1', 4, {75, 100, 75, 100.0, 1}, {300, 25, 300, 100.0, 1}},
    {"17 channels at 50/s", '1', 17, {75, 200, 75, 50.0, 1}, {1275, 10, 1500, 50.0, 1}},
    {"2 channels at 3/s", '1', 2, {75, 3334, 75, 3.0, 1}, {150, 1250, 200, 3.0, 1}},
    // The divisor is already large enough but the rate in use exceeds the limit: it is cut to
    // limit / n with divisor and burst divisor 75 x n.
    {"stale rate above the limit", '1', 4, {400, 2, 400, 5000.0, 1}, {300, 1, 400, 2500.0, 300}},
    // Other families have no such rule.
    {"T0 family", '0', 17, {75, 1, 12288, 10000.0, 1}, {75, 1, 12288, 10000.0, 1}},
};

TEST(SerialListLength, TextFamilyKeepsItsThroughputLimit) {
  ScratchDir dir;
  LoadedCopy copy = LoadCopy("KX100NT.so", dir.path(), "KX109NT.so");
  ASSERT_TRUE(copy.library) << plat::Library::loadError();
  auto listLength = copy.bind<int32_t (*)(uint32_t, uint32_t)>("kx_list_length");
  ASSERT_NE(listLength, nullptr);
  BlockView block(copy.path);
  ASSERT_TRUE(block);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (auto& flag : block->deviceFamily) flag = 0;
    block->codeLetter = c.code;
    block->secondLetter = 'Z';
    block->baudRate = 38400;
    family::Set(*block, family::kBase, true);
    family::Set(*block, c.code == '0' ? family::kT0 : family::kText, true);
    block->rateDivisor = c.before.rateDivisor;
    block->rateMultiplierOut = c.before.multiplier;
    block->rateMultiplierPair = c.before.pair;
    block->achievedRate = c.before.achieved;
    block->burstDivisor = c.before.burstDivisor;

    ASSERT_EQ(listLength(c.n, 0), 0);
    EXPECT_EQ(block->listLength, static_cast<int32_t>(c.n));
    EXPECT_EQ(block->rateDivisor, c.after.rateDivisor);
    EXPECT_EQ(block->rateMultiplierOut, c.after.multiplier);
    EXPECT_EQ(block->rateMultiplierPair, c.after.pair);
    EXPECT_DOUBLE_EQ(block->achievedRate, c.after.achieved);
    EXPECT_EQ(block->burstDivisor, c.after.burstDivisor);
    if (c.code != '0' && c.n > 0) {
      const double limit = c.n == 11 ? 11000.0 : 10000.0;
      EXPECT_LE(c.n * block->achievedRate, limit * (1 + 1e-12));
    }
  }
  // 18 channels are refused and leave the rate as it was.
  const uint32_t divisor = block->rateDivisor;
  EXPECT_EQ(listLength(18, 0), 14);
  EXPECT_EQ(block->rateDivisor, divisor);
}

}  // namespace
}  // namespace kx::drv::test
