// Channel counting, the remote options byte and the firmware rule for remote storage.
#include "devicemanager/logger/kx913_config.h"

#include <gtest/gtest.h>

namespace kx::dm {
namespace {

// The count the rate is fitted for is the count of channels the instrument records: a
// differential pair's - input, even when it is left switched on, is recorded with its pair.
TEST(ChannelCounting, APairsMinusInputIsRecordedWithItsPair) {
  KX_913 config;  // 16 enabled
  config.channel(2).differential = true;   // pair 2 / 10: 10 is its - input
  config.channel(3).differential = true;
  config.channel(3).enabled = false;       // a switched-off pair does not hide 11
  EXPECT_EQ(CountRecordedChannels(config), 14);
  EXPECT_EQ(CountEnabledChannels(config, kModel913), 14);
  EXPECT_EQ(config.channelCount, 14);
  EXPECT_TRUE(IsPairMinus(config, 10));
  EXPECT_FALSE(IsPairMinus(config, 11));
  EXPECT_FALSE(IsPairMinus(config, 2));

  EXPECT_EQ(CountEnabledChannels(config, kModel918), 7);  // no second row on a KX-918
  for (int c = 9; c <= 16; ++c) EXPECT_FALSE(config.channel(c).enabled);
}

TEST(RemoteOptions, ByteFromTheRemoteFields) {
  struct Case { int storageLevel, storageEnabled, eventLevel, eventEnabled; std::uint8_t byte; };
  for (const Case& c : {Case{0, 0, 0, 0, 0x01}, {1, 0, 0, 0, 0x81}, {0, 1, 0, 1, 0x40},
                        {0, 0, 1, 1, 0x02}, {1, 1, 1, 1, 0xC2}}) {
    KX_913 config;
    config.storageLevel = static_cast<std::int16_t>(c.storageLevel);
    config.storageEnabled = static_cast<std::int16_t>(c.storageEnabled);
    config.eventLevel = static_cast<std::int16_t>(c.eventLevel);
    config.eventEnabled = static_cast<std::int16_t>(c.eventEnabled);
    EXPECT_EQ(RemoteOptionsOf(config), c.byte);
  }
}

TEST(RemoteOptions, FirmwareAfter205HasRemoteStorage) {
  struct Case { int revision, storage; bool remote, circular; int storageAfter; std::uint16_t flags; };
  for (const Case& c : {Case{205, 1, false, true, 0, 0x00}, {206, 1, true, false, 1, 0x41},
                        {206, 0, true, true, 0, 0x00}, {100, 0, false, true, 0, 0x00}}) {
    SCOPED_TRACE(c.revision);
    KX_913 config;
    config.firmwareRevision = static_cast<std::int16_t>(c.revision);
    config.storageEnabled = static_cast<std::int16_t>(c.storage);
    config.startStopFlags = 0x40;
    const RemoteAvailability a = ApplyFirmwareRemoteRule(config);
    EXPECT_EQ(a.remoteOptionsEnabled, c.remote);
    EXPECT_EQ(a.circularEnabled, c.circular);
    EXPECT_EQ(a.closeAtEndChecked, !c.circular);
    EXPECT_EQ(config.storageEnabled, c.storageAfter);
    EXPECT_EQ(config.startStopFlags, c.flags);
  }
}

}  // namespace
}  // namespace kx::dm
