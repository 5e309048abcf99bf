// Command-byte values of the server mailbox.
#include "common/command_byte.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using namespace CommandByte;

TEST(CommandByte, StartRebuildsBitsTwoToSixAndKeepsBitsZeroAndOne) {
  struct Case {
    std::uint8_t current;
    bool digital, two, channel1;
    std::uint8_t expected;
  };
  // Bit 7 is set in each result. Digital adds 0x40, two adds 0x08 and channel1 adds 0x04, but
  // channel1 has no effect once two is set: 0x02 with both gives 0x80 + 0x08 + 0x02 = 0x8A.
  for (const Case& c : {Case{0x00, false, false, false, 0x80}, Case{0x7F, false, false, false, 0x83},
                        Case{0x01, true, false, true, 0xC5}, Case{0x02, false, true, true, 0x8A},
                        Case{0xFC, true, true, false, 0xC8}}) {
    SCOPED_TRACE(c.current);
    EXPECT_EQ(startCommand(c.current, c.digital, c.two, c.channel1), c.expected);
  }
}

TEST(CommandByte, ReleaseQuitStopAndBurstValues) {
  EXPECT_EQ(releaseCommand(0x8F), 0xB3);  // bits 2-3 cleared, 0xB0 set
  EXPECT_EQ(releaseCommand(0x00), 0xB0);
  EXPECT_EQ(quitCommand(0x00), 0xBC);
  // Quit only sets bits: 0x43 | 0xBC = 0xFF.
  EXPECT_EQ(quitCommand(0x43), 0xFF);
  EXPECT_EQ(stopCommand(0x73, false), 0x8F);  // bits 4-6 cleared, 0x8C set
  // The flag adds 0x40 to the stop value, 0x8F + 0x40 = 0xCF.
  EXPECT_EQ(stopCommand(0x73, true), 0xCF);
  // The value falls as the count rises, 0x100 - 4 = 0xFC and 0x100 - 1 = 0xFF.
  EXPECT_EQ(burstCommand(4), 0xFC);
  EXPECT_EQ(burstCommand(1), 0xFF);
  // Bit 7 on top of a command number marks its failure, so the numbers themselves stay below 0x80.
  EXPECT_TRUE(failed(0x80 | START_FD));
  EXPECT_FALSE(failed(START_FD));
  EXPECT_EQ(STOP_FD, 24);
  EXPECT_EQ(START_FD, 25);
  EXPECT_EQ(CHANNEL_LIST_F, 16);
  EXPECT_EQ(CHANNEL_LIST_D, 24);
}

}  // namespace
}  // namespace kx
