// Channel names with both bases and row widths.
#include "acquisition/control/channel_naming.h"

#include <gtest/gtest.h>

namespace kx::acq {
namespace {

TEST(ChannelNaming, NumbersAndMultiplexerLetters) {
  struct Case {
    int channel;
    unsigned base, rowSize;
    const char* name;
  };
  const Case cases[] = {{0, 1, 16, "1"},    {15, 1, 16, "16"},  {16, 1, 16, "A1"}, {143, 1, 16, "H16"},
                        {144, 1, 16, "J1"}, {224, 1, 16, "P1"}, {255, 1, 16, "Q16"}, {0, 0, 16, "0"},
                        {16, 0, 16, "A0"},  {31, 1, 32, "32"},  {40, 1, 32, "A9"}};
  for (const auto& c : cases) EXPECT_EQ(ChannelName(c.channel, c.base, c.rowSize), c.name) << c.channel;
  ProgramState s;
  // The flag selects base 0, so 17 = 16 + 1 reads A1, not A2.
  s.header.fileFlags = kFileChannelsFromZero;
  EXPECT_EQ(ChannelName(s, 17), "A1");
}

}  // namespace
}  // namespace kx::acq
