// The header the program writes for its channels, read back byte by byte at the format's offsets:
// in a header of fewer than 30 records a channel plotted as digital carries bit 6 of its
// channel-number byte (32), which a reader of a small header takes as the digital flag; the
// channel number itself stays in bits 0-4.
#include <gtest/gtest.h>

#include <vector>

#include "acquisition/recording/recording_session.h"
#include "common/channel_record.h"

namespace kx::acq {
namespace {

TEST(FileHeader, ADigitalChannelKeepsItsFlagInASmallHeader) {
  ProgramState s;
  s.enabled.fill(false);
  s.scanOrder = {0, 4};
  s.enabled[0] = s.enabled[4] = true;
  s.channels[0].physicalChannel = 1;
  s.channels[4].physicalChannel = 5;
  s.channels[4].channelMode |= kInputShownDigital;
  const DataFileImage image = BuildFileHeader(s);
  ASSERT_LT(image.recordCount(), 30u);
  const std::vector<std::uint8_t> bytes = image.bytes();
  const auto channelByte = [&](unsigned record) { return bytes.at(110 + 36 * record + 32); };
  EXPECT_EQ(channelByte(0), 1) << "an analog channel: its number only";
  EXPECT_EQ(channelByte(1), 5 | 0x40) << "the digital channel: its number and bit 6";
}

}  // namespace
}  // namespace kx::acq
