// The simulator's family table: the quiet flag bits of every simulated code's stream.
#include "sim/family_profile.h"

#include <gtest/gtest.h>

#include "sim/stream_encoder.h"

namespace kx::sim {
namespace {

// Every simulated code in a row: a code moved to another rule of the digital bits fails it.
TEST(SimFamilyProfile, QuietFlagBitsOfEveryCode) {
  struct Case {
    uint8_t code;
    bool invertedDigitalBits;
    uint8_t quietFlagBits;
  };
  const Case cases[] = {
      {'-', true, 0x06}, {'1', true, 0x06},  {'0', false, 0x00}, {':', false, 0x00},
      {'2', false, 0x02}, {'G', false, 0x00}, {'I', false, 0x00}, {'F', false, 0x00},
      {'Z', false, 0x02}, {4, false, 0x00},   {5, false, 0x00},
  };
  ASSERT_EQ(simulatedCodes().size(), std::size(cases)) << "a simulated code without a row";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto profile = profileFor(c.code);
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->invertedDigitalBits, c.invertedDigitalBits);
    EXPECT_EQ(quietFlagBits(*profile), c.quietFlagBits);
  }
}

}  // namespace
}  // namespace kx::sim
