// The window layer's small services: numbered names, channel extensions, the command line,
// gains, rate fractions, the channel output header, the wheel, the split line and the keys read
// from the menu's hints.
#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "playback/window/program/channel_values.h"
#include "playback/window/program/file_names.h"
#include "playback/window/program/main_window.h"
#include "playback/window/program/menu_template.h"
#include "playback/window/program/mouse_handlers.h"
#include "ui/window/messages.h"

namespace kx::pb {
namespace {

// The return value tells whether the number advanced, not whether the name changed: A99 wraps to
// A00 and reports false, while DATA has no digits and stays as it was. The dot that ends the
// digits is looked for after the last folder separator only, so "7.day" and "RUN9.X" are left
// alone.
TEST(FileNames, NextFileNameCarriesThroughTheDigitsBeforeTheDot) {
  struct Case {
    const char* in;
    const char* out;
    bool advanced;
  };
  for (const Case c : {Case{"TEST09.KVR", "TEST10.KVR", true}, Case{"A99.KVR", "A00.KVR", false},
                       Case{"DATA.KVR", "DATA.KVR", false}, Case{"/runs/7.day/RUN1", "/runs/7.day/RUN2", true},
                       Case{"C:\\RUN9.X\\A1.KVR", "C:\\RUN9.X\\A2.KVR", true}}) {
    // NextFileName edits its argument in place, so each case works on its own copy.
    std::string name = c.in;
    EXPECT_EQ(NextFileName(name), c.advanced) << c.in;
    EXPECT_EQ(name, c.out) << c.in;
  }
}

TEST(FileNames, ChannelExtensionsAndFolders) {
  // The channel index counts from 0 and the extension from 1. One digit is padded to two after the
  // letter (4 gives L05); a three-digit number takes the letter's place (122 gives 123).
  EXPECT_EQ(FormatChannelExtension('L', 4), "L05");
  EXPECT_EQ(FormatChannelExtension('L', 122), "123");
  EXPECT_EQ(FormatChannelExtension('L', 205), "206");
  // The folder keeps its trailing separator, so a file name can be appended directly.
  EXPECT_EQ(FolderOf("/a/b/DIZERARO.BIN"), "/a/b/");
  EXPECT_EQ(AutoRecordIniPath("/a/b/DIZERARO.BIN"), "/a/b/AUTORCRD.INI");
  // A drive's colon ends the folder part just as a slash does.
  EXPECT_EQ(FilePartOf("C:RUN1.KVR"), "RUN1.KVR");
}

TEST(CommandLine, OptionsOnlyAtTheFrontAndInTheirOrder) {
  struct Case {
    const char* text;
    const char* library;
    int number;
    bool follow;
    const char* name;
  };
  // A number of -1 means that no device number was given. An option out of order ends the option
  // part, and the whole rest becomes the name: with -N3 ahead of -D neither is taken. -A counts
  // only when a space or the end of the text follows, so -ABC.KVR is a file name.
  const Case cases[] = {
      {"RUN1.KVR", "", -1, false, "RUN1.KVR"},
      {"-DKX101NT.DLL -N3 -A *", "KX101NT.DLL", 3, true, "*"},
      {"-dKX101NT.DLL -n12 RUN1.KVR", "KX101NT.DLL", 12, false, "RUN1.KVR"},
      {"-N3 -DKX101NT.DLL RUN1.KVR", "", -1, false, "-N3 -DKX101NT.DLL RUN1.KVR"},
      {"-ABC.KVR", "", -1, false, "-ABC.KVR"},
      {"-A", "", -1, true, ""},
      {"\"my run.KVR\"", "", -1, false, "my run.KVR"},
      {"RUN1.KVRX", "", -1, false, "RUN1.KVRX"},  // the extension is kept as given
  };
  for (const Case& c : cases) {
    const PlaybackCommandLine line = ParsePlaybackCommandLine(c.text);
    EXPECT_EQ(line.driverLibrary, c.library) << c.text;
    EXPECT_EQ(line.deviceNumber, c.number) << c.text;
    EXPECT_EQ(line.follow, c.follow) << c.text;
    EXPECT_EQ(line.name, c.name) << c.text;
  }
  // However long the name.
  const std::string longName(1000, 'x');
  EXPECT_EQ(ParsePlaybackCommandLine("-A " + longName).name, longName);
}

TEST(ChannelValues, GainsFromTheCodesIncludingTheLastThreeEntries) {
  struct Case {
    std::uint8_t gainRange;
    std::uint16_t mode;
    std::uint32_t gain;
  };
  // The channel mode selects the meaning of the code: 0x0D is a gain of 100000 in mode 0 but 5000
  // in mode 1.
  for (const Case c : {Case{0x10, 0, 1}, Case{0x03, 0, 10}, Case{0x0D, 0, 100000}, Case{0x0C, 1, 20000},
                       Case{0x0D, 1, 5000}, Case{0x0E, 1, 10000}, Case{0x0F, 1, 2500}}) {
    ChannelRecord r{};
    r.gainRange = c.gainRange;
    r.channelMode = c.mode;
    // The code is widened to int for the message, because a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(GetChannelGain(r), c.gain) << int{c.gainRange} << "/" << c.mode;
  }
}

TEST(ChannelValues, TimeReadoutDecimalsFitTenCharacters) {
  struct Case {
    double interval;
    bool ms;
    double scans;
    int decimals;
  };
  // The rows fit 3 minus the decimal exponent of 32 intervals, reduced when the longest time needs
  // the room. In the last row 32 intervals are 320 s, exponent 2, which gives 1 decimal; 1000 s
  // then takes only 6 characters.
  const Case cases[] = {
      {0.01, false, 1000, 4},        // 32 intervals = 0.32 s (exponent -1); 10 s fits
      {1.0 / 300, true, 1000, 1},    // 32 intervals = 106.7 ms (exponent 2); 3333 ms fits
      {1.0 / 300, false, 3.0e6, 4},  // 10000 s: 5 digits, the point and 4 decimals make 10
      {1.0 / 300, false, 3.0e7, 3},  // 100000 s: one decimal less
      {1.0 / 300, true, 3.0e10, 0},  // 10^11 ms leaves no room, never below 0
      {10.0, false, 100, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TimeReadoutDecimals(c.interval, c.ms, c.scans), c.decimals) << c.interval << " ms " << c.ms << " " << c.scans;
}

TEST(ChannelValues, ChannelOutputHeaderFields) {
  ChannelHeaderValues v;
  v.pointsPerChannel = 1000;
  v.compression = 2;
  v.sampleInterval = 0.001;
  v.startSampleIndex = 10;
  v.timePerByte = 0.0005;
  v.milliseconds = true;
  v.title = "RUN1.KVR";
  v.annotation = std::string(40, 'a');
  v.unitTag = "Volt  extra";
  const auto h = BuildChannelOutputHeader(v);
  EXPECT_FLOAT_EQ(loadLe<float>(h, 0).value(), 1000.0f);
  EXPECT_FLOAT_EQ(loadLe<float>(h, 4).value(), 0.5f);  // 1 / (2 x 0.001 x 1000)
  EXPECT_FLOAT_EQ(loadLe<float>(h, 8).value(), 10.0f);
  EXPECT_FLOAT_EQ(loadLe<float>(h, 12).value(), 2.0f);
  EXPECT_EQ(loadLe<std::uint16_t>(h, 128).value(), 1);
  EXPECT_EQ(loadLe<std::uint16_t>(h, 130).value(), 3);
  EXPECT_EQ(loadLe<std::int16_t>(h, 134).value(), -2);
  EXPECT_EQ(loadLe<std::int16_t>(h, 148).value(), -2);
  // The texts are read up to their first zero byte, so these checks also fail if a terminator is
  // missing.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[260])), "RUN1.KVR");
  // The 40 characters given are cut to 23 plus the terminator.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[356])), std::string(23, 'a'));
  // The unit is cut at six characters, not at the first space, so both blanks after Volt stay.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[432])), "Volt  ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[448])), "ms");
}

TEST(Wheel, HalfNotchesAddUpToOneStepAndTheRemainderStays) {
  int accumulator = 0;
  // A full notch is 120; the 60 here yields no step but is carried into the next call.
  EXPECT_EQ(WheelSteps(accumulator, 60, 3, 800), 0);
  EXPECT_EQ(WheelSteps(accumulator, 60, 3, 800), -3) << "a forward notch scrolls left by the wheel lines";
  EXPECT_EQ(accumulator, 0);
  EXPECT_EQ(WheelSteps(accumulator, -300, 3, 800), 6) << "two notches and a half";
  // The accumulator runs against the wheel's sign: -300 counts as +300, two notches give 2 x 3 = 6
  // columns, and +60 remains.
  EXPECT_EQ(accumulator, 60);
  accumulator = 0;
  // The limit is 32 / 16 = 2, below the 3 wheel lines; at width 800 it would be 50.
  EXPECT_EQ(WheelSteps(accumulator, -120, 3, 32), 2) << "at most the area's width / 16";
  EXPECT_EQ(WheelSteps(accumulator, -120, 0, 800), 0) << "no wheel lines";
}

TEST(SplitLine, DragToTheBottomRemovesThePaneAndToTheTopGivesSixteen) {
  // Client 400 rows, status line at 300, text 16, scroll-bar row 16: the area is 368 rows.
  EXPECT_EQ(SplitPaneSize(316, 400, 300, 399, 16, 16), 0);
  EXPECT_EQ(SplitPaneSize(316, 400, 300, 0, 16, 16), 16);
  // The result is in sixteenths of the area. Row 200 less 16 rows puts the split at 184, which
  // leaves 184 of 368 rows, or 8 sixteenths.
  EXPECT_EQ(SplitPaneSize(316, 400, 300, 200, 16, 16), 8);
}

TEST(MenuKeys, AcceleratorsComeFromTheHints) {
  auto a = AcceleratorOfHint("Ctrl+Shift+X", 115);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->key, 'X');
  // The flags are compared as a whole, so a modifier too many fails as well as one missing.
  EXPECT_EQ(a->fVirt, ui::FVIRTKEY | ui::FCONTROL | ui::FSHIFT);
  a = AcceleratorOfHint("Alt+F12", 111);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->key, ui::VK_F12);
  // A hint without a modifier can still give an accelerator; Insert does, unlike the plain arrows
  // below.
  EXPECT_TRUE(AcceleratorOfHint("Insert", 206));
  EXPECT_TRUE(AcceleratorOfHint("Ctrl+Down", 317));
  EXPECT_FALSE(AcceleratorOfHint("Up", 504)) << "plain arrows go through the keyboard table";
  EXPECT_FALSE(AcceleratorOfHint("=", 301)) << "typed characters";
  const std::vector<ui::UINT> ids = PlaybackMenuCommands();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 940u), 0) << "940 and 941 have no item";
  // An exact count of 1 catches a command listed twice as well as one left out.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 942u), 1);
}

}  // namespace
}  // namespace kx::pb
