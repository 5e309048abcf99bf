// The command-line switches, the [Global] settings of the suite INI file and install mode's
// result file.
#include <gtest/gtest.h>

#include <filesystem>

#include "devicemanager/desk/desk_switches.h"
#include "devicemanager/desk/global_settings.h"
#include "platform/ini_file.h"
#include "sim/testing/port_folder.h"

namespace kx::dm {
namespace {

// One command line in the order typed, with the state expected when EvaluateSwitches starts from a
// default DeskState.
struct SwitchCase {
  std::vector<std::string> args;
  int16_t logMode;
  // A bit mask of the roads left out: "nousb" sets 1, and "NoXport" with "noremote" gives 2 + 4 =
  // 6.
  uint16_t skipRoads;
  int16_t addOn;
  bool loader;
  bool install;
};

// Loader mode holds when "loader" follows "debug" but not when a debug switch comes after it.
// Install mode holds with "install" as the first argument and not as the second. The log mode is
// less strict: "INSTALL" still selects LOG_INSTALL, and "debug2" after "ShowDebug" replaces the
// earlier choice.
TEST(SwitchesTest, OrderDecidesLogModeLoaderAndInstallMode) {
  const SwitchCase cases[] = {
      {{"debug", "loader"}, LOG_DEBUG, 0, 0, true, false},
      {{"loader", "debug"}, LOG_DEBUG, 0, 0, false, false},
      {{"loader", "showdebug"}, LOG_STEPS, 0, 0, false, false},
      {{"install", "nousb"}, LOG_INSTALL, 1, 0, false, true},
      {{"nousb", "install"}, LOG_INSTALL, 1, 0, false, false},
      {{"INSTALL"}, LOG_INSTALL, 0, 0, false, false},  // install mode wants the exact word
      {{"ShowDebug", "debug2", "AddOn", "NoXport", "noremote"}, LOG_INSTALL, 6, 1, false, false},
      {{"debug", "unknown"}, LOG_DEBUG, 0, 0, false, false},
  };
  for (const SwitchCase& c : cases) {
    // A new state for each case, so no switch carries over into the next one.
    DeskState s;
    EvaluateSwitches(c.args, s);
    const std::string name = ::testing::PrintToString(c.args);
    EXPECT_EQ(s.LogMode, c.logMode) << name;
    EXPECT_EQ(s.SkipRoads, c.skipRoads) << name;
    EXPECT_EQ(s.AddOnMode, c.addOn) << name;
    EXPECT_EQ(s.LoaderMode, c.loader) << name;
    EXPECT_EQ(s.InstallMode, c.install) << name;
  }
}

class GlobalFilesTest : public ::testing::Test {
 protected:
  // The suite INI and the install result both get their paths from state_, so pointing
  // windowsFolder at the private folder keeps the tests away from real settings.
  GlobalFilesTest() { state_.windowsFolder = folder_.path().string(); }
  std::string ini(const char* section, const char* key, const std::string& file) {
    char buffer[64];
    plat::GetPrivateProfileString(section, key, "<none>", buffer, sizeof buffer, file.c_str());
    return buffer;
  }
  sim::PortFolder folder_;
  DeskState state_;
};

TEST_F(GlobalFilesTest, TimeoutIsUsedAboveOneSecondAndWrittenBackAsUsed) {
  const struct {
    const char* stored;  // nullptr: no key
    int32_t used;
  } cases[] = {{nullptr, 3000}, {"500", 3000}, {"1000", 3000}, {"2500", 2500}, {"abc", 3000}, {"70000", 3000}};
  for (const auto& c : cases) {
    const std::string file = SuiteIniPath(state_);
    plat::WritePrivateProfileString("Global", "Timeout", c.stored, file.c_str());
    // Reading into a copy keeps the timeout of one case from becoming the starting value of the
    // next.
    DeskState s = state_;
    ReadGlobalSettings(s);
    EXPECT_EQ(s.TimeoutMs, c.used) << (c.stored ? c.stored : "none");
    EXPECT_EQ(ini("Global", "Timeout", file), std::to_string(c.used));
  }
}

TEST_F(GlobalFilesTest, SdWarningSetsClearsOrLeavesTheFlagAndIsWrittenAtTheEnd) {
  const struct {
    const char* stored;
    int16_t before, after;
  } cases[] = {{"1", 0, 1}, {"2", 1, 0}, {"0", 1, 0}, {"x", 1, 1}, {"x", 0, 0}};
  const std::string file = SuiteIniPath(state_);
  for (const auto& c : cases) {
    plat::WritePrivateProfileString("Global", "SDWarning", c.stored, file.c_str());
    DeskState s = state_;
    s.SdWarningOff = c.before;
    ReadGlobalSettings(s);
    EXPECT_EQ(s.SdWarningOff, c.after) << c.stored;
  }
  DeskState s = state_;
  s.SdWarningOff = 1;
  WriteSdWarning(s);
  EXPECT_EQ(ini("Global", "SDWarning", file), "1");
}

TEST_F(GlobalFilesTest, InstallResultHoldsTheCountsOnlyWhenDevicesWereFound) {
  const std::string file = InstallResultPath(state_);
  plat::WritePrivateProfileString("Install", "USB", "9", file.c_str());
  InstallCounters c;
  EXPECT_EQ(WriteInstallResult(state_, c, 0), InstallResultWrite::noRows);
  EXPECT_FALSE(std::filesystem::exists(file)) << "OK with an empty list deletes the old result";

  c.usb = 3;
  c.usb913 = 2;
  c.usb418 = 1;
  // 913 and 915 count as KX913EN, 436 and 4361 as KX436EN, 918 as KX918EN, and 4180 nowhere, so
  // ETHERNET is 2 + 2 + 1 = 5.
  for (int model : {913, 915, 918, 436, 4361, 4180}) c.countNetwork(model);
  // DevicesFound is the row count passed here, not a sum of the counters: 9 is written although
  // USB and ETHERNET make 8.
  ASSERT_EQ(WriteInstallResult(state_, c, 9), InstallResultWrite::written);
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"KX913U", "2"}, {"KX418U", "1"}, {"KX913EN", "2"},       {"KX436EN", "2"},      {"KX918EN", "1"},
      {"ETHERNET", "5"}, {"USB", "3"},  {"InstallDevice", "0"}, {"DevicesFound", "9"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(ini("Install", key, file), value) << key;

  WriteInstallCancel(state_, 4);
  EXPECT_EQ(ini("Install", "InstallDevice", file), "-2");
  EXPECT_EQ(ini("Install", "DevicesFound", file), "4");
}

// A count refused at its model's limit is left out of the total too: 35 calls for 913 add only 29
// to ethernet. 919 shares the counter of 918, and 4070 adds to none.
TEST(InstallCountersTest, NetworkCountsStopAtTheirLimits) {
  InstallCounters c;
  for (int i = 0; i < 35; ++i) c.countNetwork(913);
  for (int i = 0; i < 45; ++i) c.countNetwork(4360);
  for (int i = 0; i < 30; ++i) c.countNetwork(919);
  c.countNetwork(4070);
  EXPECT_EQ(c.ethernet913, 29);
  EXPECT_EQ(c.ethernet436, 39);
  EXPECT_EQ(c.ethernet918, 29);
  EXPECT_EQ(c.ethernet, 29 + 39 + 29);
}

}  // namespace
}  // namespace kx::dm
