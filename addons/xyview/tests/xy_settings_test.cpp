// PAIRVIEW's command line, library choice, profile bounds and view-box normalisation.
#include <gtest/gtest.h>

#include "platform/tests/support/child_process.h"

#include <filesystem>
#include <functional>

#include "addons/xyview/xy_settings.h"
#include "platform/ini_file.h"

namespace kx::xy {
namespace {

// Checks, with literal inputs and expected results, what the settings code makes of a view box, a
// command line, profile values and grid steps. The command-line and profile tests use ini files in
// a temporary folder of their own, so they start without a file and see the built-in defaults
// until they write a key. Order matters in them, because a written key stays for the later reads.
TEST(NormaliseViewBox, Cases) {
  struct Case {
    int t, b, l, r;
    int wt, wb, wl, wr;
  };
  // The narrow sides here are widened to 400 raw units: 140..260 has its middle at 200 and becomes
  // 0..400. Near a limit the window is shifted, not shrunk: 32600..32700 would reach 32850, so the
  // top stops at 32767 and the bottom is 32767 - 400 = 32367.
  const Case cases[] = {
      {5, 5, -0x8000, 0x8000, 0x7FFF, -0x8000, -0x8000, 0x8000},      // equal: the full range
      {0x8000, -0x8000, 140, 260, 0x8000, -0x8000, 0, 400},           // widened around the middle
      {32700, 32600, 0, 1000, 32767, 32367, 0, 1000},                  // near the top: B = 32367
      {-32700, -32760, -32760, -32700, -32368, -0x8000, -0x8000, -32368},  // below the bottom
      {100, 900, 900, 100, 900, 100, 100, 900},                        // swapped
  };
  for (const Case& c : cases) {
    int t = c.t, b = c.b, l = c.l, r = c.r;
    NormaliseViewBox(t, b, l, r);
    EXPECT_EQ((std::array{t, b, l, r}), (std::array{c.wt, c.wb, c.wl, c.wr})) << c.t << " " << c.b << " " << c.l << " " << c.r;
  }
}

}  // namespace
}  // namespace kx::xy

namespace kx::xy {
namespace {

TEST(XyCommandLine, LibraryTitleAndSection) {
  const kxtest::TempFolder folder;
  const std::string ini = folder.path() + "ZODAROZ.INI";
  struct Case {
    std::vector<std::string> arguments;
    std::string library, title, section;
    bool fromCommandLine;
  };
  // The section is "Setting" plus the first argument unchanged, prefix included. Without -D the
  // library is still taken, but the -N title is not. The 40 letters are cut to 31 for the library
  // but not for the section, while the 46-character path is kept whole.
  const Case cases[] = {
      {{}, "kx2s32.dll", "", "Setting", false},
      {{"-DKX104NT.DLL", "-NBench_3"}, "KX104NT.DLL", "Bench_3", "Setting-DKX104NT.DLL", true},
      {{"KX104NT.DLL", "-NBench_3"}, "KX104NT.DLL", "", "SettingKX104NT.DLL", true},
      {{"-DKX104NT.DLL", "-X"}, "KX104NT.DLL", "", "Setting-DKX104NT.DLL", true},
      {{"-dKX104NT.DLL", "-nlow", "-I3"}, "KX104NT.DLL", "low", "Setting-dKX104NT.DLL", true},
      {{"-D" + std::string(40, 'A')}, std::string(31, 'A'), "", "Setting-D" + std::string(40, 'A'), true},
      // The acquisition program's driver copy of a USB instance, named with its folder.
      {{"-D/run/user/1000/kxsuite/instances/libkx105nt.so", "-NBench_3"},
       "/run/user/1000/kxsuite/instances/libkx105nt.so",
       "Bench_3",
       "Setting-D/run/user/1000/kxsuite/instances/libkx105nt.so",
       true},
  };
  for (const Case& c : cases) {
    const StartChoice s = ParseCommandLine(c.arguments, ini);
    EXPECT_EQ((std::array{s.library, s.title, s.section}), (std::array{c.library, c.title, c.section}))
        << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(s.fromCommandLine, c.fromCommandLine);
  }
  EXPECT_STREQ(LinkFailureText(true), "XY Viewer failed to link to the device driver specified in the command line");
  EXPECT_STREQ(LinkFailureText(false), "XY Viewer failed to link to the device driver listed in ZODAROZ");
  // Written only now, because the first row above needs a file without this key to get kx2s32.dll.
  ASSERT_TRUE(plat::WritePrivateProfileString("Global", "DLLName", "KX107NT.DLL", ini.c_str()));
  EXPECT_EQ(ParseCommandLine({}, ini).library, "KX107NT.DLL");
}

TEST(XyProfile, BoundsOnReadingAndTheRoundTrip) {
  const kxtest::TempFolder folder;
  const std::string file = folder.path() + "PAIRVIEW.INI";
  const XySettings defaults = ReadSettings("Setting", file);
  EXPECT_EQ(defaults.XYDepth, 64);
  EXPECT_EQ(defaults.ViewBoxTop, 0x8000);
  EXPECT_EQ(defaults.YChannel[0], 1);
  struct Case {
    const char* key;
    const char* value;
    std::function<int(const XySettings&)> field;
    int expected;
  };
  // Each value comes back altered: depth 8 is raised to 16, spacing 650 lowered to 600. Key
  // numbers start at 1 and array indexes at 0, so XChannel3 is XChannel[2].
  const Case cases[] = {
      {"MaxZoomLevel", "0", [](const XySettings& s) { return s.MaxZoomLevel; }, 1},
      {"VSpacing", "650", [](const XySettings& s) { return s.VSpacing; }, 600},
      {"XYDepth", "8", [](const XySettings& s) { return s.XYDepth; }, 16},
      {"BackColorIndex", "31", [](const XySettings& s) { return s.BackColorIndex; }, 15},
      {"XChannel3", "260", [](const XySettings& s) { return s.XChannel[2]; }, 4},
      {"WYSIWYG", "1", [](const XySettings& s) { return s.WYSIWYG; }, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::WritePrivateProfileString("Bounds", c.key, c.value, file.c_str()));
    EXPECT_EQ(c.field(ReadSettings("Bounds", file)), c.expected) << c.key;
  }
  ASSERT_TRUE(plat::WritePrivateProfileString("Bounds", "TemplateMaxX", "12.5xyz", file.c_str()));
  EXPECT_EQ(ReadSettings("Bounds", file).TemplateMaxX, 12.5);

  XySettings s = defaults;
  s.InvertX = 1;
  s.Limits[4] = {-100, 200, -300, 400};
  s.TemplateLimits[9].ey = -2.5;
  s.Lines[1] = "second remark";
  s.TemplateX = "mV";
  ASSERT_TRUE(WriteSettings(s, "Setting-DKX104NT.DLL", file));
  const XySettings back = ReadSettings("Setting-DKX104NT.DLL", file);
  EXPECT_EQ(back.InvertX, 1);
  EXPECT_EQ(back.Limits[4].ey, 400);
  EXPECT_EQ(back.TemplateLimits[9].ey, -2.5);
  EXPECT_EQ(back.Lines[1], "second remark");
  EXPECT_EQ(back.TemplateX, "mV");
  char text[32] = {};
  // Reads the stored text itself, since a round trip would not show its six decimals. TemplateMaxX
  // was not changed in s, so this also shows that defaults are written out.
  plat::GetPrivateProfileString("Setting-DKX104NT.DLL", "TemplateMaxX", "", text, sizeof text, file.c_str());
  EXPECT_STREQ(text, "5.000000");
}

// The size is a whole multiple of the grid steps: 100 x 3 by 80 x 3 gives 300 by 240, and 150 x 2
// gives 300. A step of 10 stops at factor 10, hence 100.
TEST(XyFrame, MinimumPlotSize) {
  EXPECT_EQ(MinimumPlotSize(100, 80).width, 300);
  EXPECT_EQ(MinimumPlotSize(100, 80).height, 240);
  EXPECT_EQ(MinimumPlotSize(10, 10).width, 100) << "factor 10 at most";
  EXPECT_EQ(MinimumPlotSize(150, 60).width, 300);
}

}  // namespace
}  // namespace kx::xy
