// The Stand-alone Setup dialog's channel boxes, captions and memory choices.
#include "devicemanager/logger/channel_boxes.h"

#include <gtest/gtest.h>

namespace kx::dm {
namespace {

TEST(ChannelBoxes, ShowCaptionsAndChecksFromTheChannels) {
  KX_913 config;
  config.channel(3).differential = true;
  config.channel(3).enabled = false;
  config.channel(12).enabled = false;
  config.startStopFlags = 0x29;
  ChannelBoxes boxes;
  ShowModeChoices(config, boxes);
  ShowChannelBoxes(config, kModel913, boxes);
  EXPECT_TRUE(boxes.dif[2]);
  EXPECT_EQ(boxes.plusCaption[2], "3 +");
  EXPECT_EQ(boxes.minusCaption[2], "3 -");
  EXPECT_FALSE(boxes.plus[2]);
  EXPECT_FALSE(boxes.minus[2]);  // a pair follows its + channel
  EXPECT_EQ(boxes.plusCaption[3], "4");
  EXPECT_EQ(boxes.minusCaption[3], "12");
  EXPECT_TRUE(boxes.plus[3]);
  EXPECT_FALSE(boxes.minus[3]);
  EXPECT_TRUE(boxes.closeAtEnd);
  EXPECT_TRUE(boxes.multipleFiles);
  EXPECT_TRUE(boxes.newFileOnPowerLoss);
}

TEST(ChannelBoxes, AKx918ShowsSingleEndedChannelsAndNoSecondRow) {
  KX_913 config;
  config.channel(1).differential = true;
  ChannelBoxes boxes;
  ShowChannelBoxes(config, kModel918, boxes);
  EXPECT_FALSE(config.channel(1).differential);
  for (int k = 0; k < kPairs; ++k) {
    EXPECT_TRUE(boxes.plus[k]);
    EXPECT_FALSE(boxes.minus[k]);
  }
}

TEST(ChannelBoxes, ModeChoiceAndClicksKeepAPairTogether) {
  KX_913 config;  // all enabled, single-ended
  ChannelBoxes boxes;
  ShowModeChoices(config, boxes);
  ShowChannelBoxes(config, kModel913, boxes);

  boxes.dif[0] = true;
  boxes.plus[0] = false;
  ApplyModeChoice(boxes, 0, config);
  EXPECT_FALSE(boxes.minus[0]);  // follows the + box
  EXPECT_EQ(boxes.plusCaption[0], "1 +");
  boxes.minus[0] = true;  // the user checks the - box ...
  ClickChannelBox(boxes, 0, /*minus=*/true);
  EXPECT_TRUE(boxes.plus[0]);  // ... and the + box follows
  ApplyChannelBoxes(boxes, config);
  EXPECT_TRUE(config.channel(1).differential);
  EXPECT_TRUE(config.channel(1).enabled);
  EXPECT_FALSE(config.channel(9).enabled);

  // Back to single-ended with the + box checked: the - input is switched off.
  boxes.dif[0] = false;
  ApplyModeChoice(boxes, 0, config);
  EXPECT_EQ(boxes.plusCaption[0], "1");
  EXPECT_EQ(boxes.minusCaption[0], "9");
  EXPECT_FALSE(boxes.minus[0]);
  EXPECT_FALSE(config.channel(1).differential);
  EXPECT_FALSE(config.channel(9).enabled);

  // Single-ended boxes are independent.
  boxes.minus[1] = false;
  ClickChannelBox(boxes, 1, true);
  EXPECT_TRUE(boxes.plus[1]);
  ApplyChannelBoxes(boxes, config);
  CountEnabledChannels(config, kModel913);
  EXPECT_EQ(ChannelStatusText(config).substr(0, 14), "Channels: 14  ");
}

}  // namespace
}  // namespace kx::dm
