// Texts of the about box and Channel Properties: hexadecimal serial numbers, the calibration
// date, acquisition-channel names, gains, and the clipboard bytes of a channel's properties.
#include "acquisition/dialogs/channel_properties_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#include "acquisition/tests/support/program_rig.h"
#include "acquisition/display/number_formats.h"

namespace kx::acq {
namespace {

// Checks the text helpers behind the about box and the channel properties by comparing whole
// strings. Small helpers turn bytes, times, channel numbers and gain codes into text or values;
// PropertiesLines combines such pieces into label and value pairs, and PropertiesClipboardText
// joins those lines for the clipboard. The date check changes the time zone of the whole process
// and has to put it back before it ends.
TEST(PropertiesText, HexAndDate) {
  const std::uint8_t two[] = {0x0A, 0xFF};
  EXPECT_EQ(BytesToHex(two), "0AFF");
  EXPECT_EQ(BytesToHex({}), "");
  const std::uint8_t serial[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  EXPECT_EQ(BytesToHex(serial), "123456789A");

  // The zone is copied into a string because setenv may invalidate the pointer from getenv.
  // Afterwards the pointer is only tested for null, which keeps a variable that was unset apart
  // from one that was empty.
  const char* saved = getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(FormatDateTime(1109747289), "03-02-05 07:08:09");  // 2 March 2005, 7:08:09
  if (saved) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // The C library has to read TZ again, or later tests would go on formatting in UTC.
  tzset();
}

TEST(PropertiesText, ChannelNamesAndGains) {
  struct Case {
    const char* name;
    std::uint8_t physical, gainRange;
    std::uint16_t mode;
    ChannelNaming naming;
    const char* text;
  };
  const ChannelNaming small{29, 0, false, 0, false};
  const ChannelNaming zeroBased{29, 0, true, 0, false};
  const ChannelNaming wide{144, 0, false, 0, false};
  const ChannelNaming wideKind1{144, 1, false, 0, false};
  const ChannelNaming usb{29, 0, false, 0, true};
  const Case cases[] = {
      {"plain input", 3, 0, 0, small, "3"},
      {"zero-based", 3, 0, 0, zeroBased, "2"},
      {"digital flag", 0x43, 0, 0, small, "3D"},
      {"special input", 5, 0, 0x2000, small, "5I"},
      {"first multiplexer letter", 17, 0, 0, wide, "A1"},
      {"letter after H is J", 16 * 9 + 1, 0, 0, wide, "J1"},
      {"letter after N is P", 16 * 14 + 3, 0, 0, wide, "P3"},
      {"no letters for naming style 1", 17, 0, 0, wideKind1, "17"},
      {"wide table, shown digital", 3, 0, 0x4000, wide, "3D"},
      {"wide table, style 1, counter", 3, 0, 0x4000, wideKind1, "3C"},
      {"usb rate", 10, 0, 0x2500, usb, "10R"},
      {"usb count", 11, 0, 0x2600, usb, "11C"},
  };
  for (const auto& c : cases) {
    ChannelRecord r = makeDefaultChannelRecord(c.physical);
    r.gainRange = c.gainRange;
    r.channelMode = c.mode;
    EXPECT_EQ(PropertiesChannelName(r, c.naming), c.text) << c.name;
  }
  ChannelRecord r = makeDefaultChannelRecord(1);
  // The same gain range 3 means 10 in channel mode 0 and 128 in mode 1, so the code cannot be
  // turned into a gain without the mode.
  r.gainRange = 0x03;
  EXPECT_EQ(ChannelGainValue(r, 2, false), 10);
  r.channelMode = 1;
  EXPECT_EQ(ChannelGainValue(r, 2, false), 128);
  r.channelMode = 0;
  EXPECT_EQ(ChannelGainValue(r, 9, true), 10) << "rate channel: rate divisor table";
}

TEST(PropertiesText, ClipboardTextOfAChannel) {
  test::MessageRig rig;
  PropertiesInput in;
  in.channel = 2;
  // The playback number is the position in the scan plus one, here 1, while the acquisition number
  // 3 comes from the physical channel in the record.
  in.scanPosition = 0;
  in.record = makeDefaultChannelRecord(3);
  in.record.gainRange = 0;
  in.record.channelMode = 0;
  // Half the count range, 8192, times this slope gives the 5.0000 expected as top, and the slope
  // also decides the number of decimals.
  in.record.calSlope = 10.0 / 16384;
  in.units = VoltUnits(in.record);
  in.decimals = DecimalPlacesFor(in.record.calSlope);
  in.scanInterval = 0.001;
  in.annotation = "Inlet pressure";
  in.filePath = "C:\\DATA\\RUN.KVR";
  const std::string text = PropertiesClipboardText(PropertiesLines(in));
  // Label and value are separated by a tab, and every line, the last included, ends in CR LF. The
  // order of the lines is part of the result, as the checks by index below depend on it.
  EXPECT_EQ(text,
            "Playback channel\t1\r\n"
            "Acquisition channel\t3\r\n"
            "Sample rate (Hz)\t1000\r\n"
            "Sample rate divisor\t1\r\n"
            "Effective sample rate (Hz)\t1000\r\n"
            "Acquisition method\tAverage\r\n"
            "Input type\tLinear\r\n"
            "Gain\t1\r\n"
            "Input level top\t5.0000\r\n"
            "Input units\tVolt\r\n"
            "Input level bottom\t-5.0000\r\n"
            "Dynamic range top\t5.0000\r\n"
            "Engineering units\tVolt\r\n"
            "Dynamic range bottom\t-5.0000\r\n"
            "User annotation\tInlet pressure\r\n"
            "File\tC:\\DATA\\RUN.KVR\r\n");

  // Physical channel 0 stands for no acquisition channel and is shown as None, not as a number.
  in.record.physicalChannel = 0;
  in.record.channelMode = 0x9060;  // type-9 thermocouple, type 3 = K
  const auto lines = PropertiesLines(in);
  EXPECT_EQ(lines[1], "Acquisition channel\tNone");
  EXPECT_EQ(lines[6], "Input type\tK Thermocouple");
  EXPECT_EQ(FormatNumberTrimmed(-0.00001, 2), ".00") << "no sign on a value that rounds to zero";
}

}  // namespace
}  // namespace kx::acq
