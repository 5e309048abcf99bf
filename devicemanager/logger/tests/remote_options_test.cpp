// Remote Options: what is written back into the instrument's two bytes and the configuration.
#include "devicemanager/logger/remote_options.h"

#include <gtest/gtest.h>

namespace kx::dm {
namespace {

TEST(RemoteOptions, ReadModifyWriteKeepsTheOtherBits) {
  struct Case {
    std::uint8_t startStopIn, eventIn;
    RemoteChoices choices;
    std::uint8_t startStopOut, eventOut;
  };
  const Case cases[] = {
      {0x21, 0x00, {true, true, false, false}, 0xE1, 0x01},
      {0xFF, 0xFF, {false, false, false, false}, 0x3F, 0xFD},
      {0xC0, 0xF0, {false, false, true, true}, 0x00, 0xF2},
      {0x12, 0x0C, {true, false, true, false}, 0x52, 0x0C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.startStopIn) << " " << int(c.eventIn));
    const std::uint8_t startStop = RemoteStartStopByte(c.startStopIn, c.choices);
    const std::uint8_t event = RemoteEventByte(c.eventIn, c.choices);
    EXPECT_EQ(startStop, c.startStopOut);
    EXPECT_EQ(event, c.eventOut);

    // The configuration takes the same choices, and its remote options byte equals the one
    // made from the bytes written.
    KX_913 config;
    config.startStopFlags = 0x40;
    const RemoteAvailability a = ApplyRemoteChoices(config, c.choices);
    EXPECT_EQ(RemoteOptionsFromBytes(startStop, event), RemoteOptionsOf(config));
    EXPECT_EQ(a.circularEnabled, !c.choices.storageEnable);
    EXPECT_EQ((config.startStopFlags & 0x40) != 0, c.choices.storageEnable);
    EXPECT_EQ(RemoteChoicesOf(config).storageHighTrue, c.choices.storageHighTrue);
    EXPECT_EQ(RemoteChoicesOf(config).eventsRising, c.choices.eventsRising);
  }
}

}  // namespace
}  // namespace kx::dm
